// The placed widgets on the desktop, below the windows: kept in step with the host's
// placements, pictures and positions while the host is on the bus, and none at all while it is
// away.
/* exported DesktopWidgets */

const { GdkPixbuf, Gio, GLib, St } = imports.gi;
const Main = imports.ui.main;

const ExtensionUtils = imports.misc.extensionUtils;
const Me = ExtensionUtils.getCurrentExtension();
const { HostClient } = Me.imports.hostClient;
const Layout = Me.imports.layout;
const { Monitors } = Me.imports.monitors;
const { WidgetMenu } = Me.imports.widgetMenu;
const { WidgetView } = Me.imports.widgetView;

function loadPixbuf(path, cancellable) {
    return new Promise((resolve, reject) => {
        Gio.File.new_for_path(path).read_async(GLib.PRIORITY_DEFAULT, cancellable,
            (file, opened) => {
                try {
                    const stream = file.read_finish(opened);
                    GdkPixbuf.Pixbuf.new_from_stream_async(stream, cancellable, (_, loaded) => {
                        try {
                            resolve(GdkPixbuf.Pixbuf.new_from_stream_finish(loaded));
                        } catch (error) {
                            reject(error);
                        } finally {
                            stream.close(null);
                        }
                    });
                } catch (error) {
                    reject(error);
                }
            });
    });
}

var DesktopWidgets = class DesktopWidgets {
    constructor(extensionFolder) {
        // Every widget in one group above the desktop's background, which keyboard users
        // reach with Ctrl+Alt+Tab.
        this._group = new St.Widget({ name: 'tavrinel-widgets' });
        Main.layoutManager._backgroundGroup.add_child(this._group);
        Main.ctrlAltTabManager.addGroup(this._group, 'Widgets', 'view-grid-symbolic');
        this._cancellable = new Gio.Cancellable();
        this._widgets = new Map(); // id → {view, configuration, serial, scale}
        this._menu = new WidgetMenu(this._group);
        this._monitors = new Monitors(() => this._monitorsChanged());
        this._host = new HostClient(extensionFolder, this);
    }

    destroy() {
        this._cancellable.cancel();
        this._host.destroy();
        this._monitors.destroy();
        this._menu.destroy();
        for (const widget of this._widgets.values())
            widget.view.destroy();
        this._widgets.clear();
        Main.ctrlAltTabManager.removeGroup(this._group);
        this._group.destroy();
    }

    hostAppeared() {
        this._reportMonitors();
    }

    pointerMonitor() {
        const [x, y] = global.get_pointer();
        const monitor = this._monitors.list.find(m => x >= m.x && x < m.x + m.width &&
            y >= m.y && y < m.y + m.height);
        return monitor?.name ?? '';
    }

    hostVanished() {
        // Nothing is shown for a host that is away; it comes back with the host.
        for (const widget of this._widgets.values())
            widget.view.destroy();
        this._widgets.clear();
    }

    placementsChanged(configurations) {
        const placed = new Set(configurations.map(c => c.id));
        for (const [id, widget] of this._widgets) {
            if (!placed.has(id)) {
                widget.view.destroy();
                this._widgets.delete(id);
            }
        }
        for (const configuration of configurations) {
            let widget = this._widgets.get(configuration.id);
            if (!widget) {
                widget = {
                    view: new WidgetView(configuration.id, this),
                    configuration, serial: 0, scale: 0,
                };
                widget.view.setName(configuration.name);
                this._group.add_child(widget.view.actor);
                this._widgets.set(configuration.id, widget);
                this._showPicture(widget);
                continue;
            }
            const before = widget.configuration;
            // Where the host keeps no positions, the one this session gave the widget stays.
            if (!configuration.position && this._host.version < 5)
                configuration.position = before.position;
            widget.configuration = configuration;
            widget.view.setName(configuration.name);
            if (configuration.family !== before.family)
                this._showPicture(widget);
            else if (JSON.stringify(configuration.position) !== JSON.stringify(before.position))
                this._place(widget);
        }
    }

    pictureChanged(id) {
        const widget = this._widgets.get(id);
        if (widget)
            this._showPicture(widget);
    }

    clicked(id, x, y) {
        // The host resolves the point and opens the link, as for every front end.
        this._host.click(id, x, y);
    }

    moved(id, box) {
        const widget = this._widgets.get(id);
        const monitors = this._monitors.list;
        const monitor = Layout.monitorFor(box, monitors);
        if (!widget || !monitor)
            return;
        // Wholly on the monitor it was dropped on.
        const position = Layout.positionOn(monitor, box);
        const onScreen = Layout.placeAt(position, box.width, box.height, monitors);
        widget.view.moveTo(onScreen);
        widget.configuration.position = Layout.positionOn(monitor, onScreen);
        this._host.setPosition(id, widget.configuration.position);
        if (monitor.scale !== widget.scale)
            this._showPicture(widget);
    }

    menuRequested(id, stageX, stageY) {
        const widget = this._widgets.get(id);
        if (!widget)
            return;
        this._menu.open(stageX, stageY, widget.configuration, {
            setFamily: this._host.version >= 5
                ? family => this._host.setFamily(id, family) : null,
            remove: () => this._host.remove(id),
        });
    }

    _monitorsChanged() {
        this._reportMonitors();
        for (const widget of this._widgets.values()) {
            if (widget.scale !== this._monitorOf(widget)?.scale)
                this._showPicture(widget);
            else
                this._place(widget);
        }
    }

    // The host lays the widgets out on the monitors, in points.
    _reportMonitors() {
        if (!this._monitors.ready)
            return;
        const scale = this._monitors.stageScale;
        const points = box => [box.x, box.y, box.width, box.height].map(v => Math.round(v / scale));
        this._host.setMonitors(this._monitors.list.map(monitor => ({
            name: monitor.name,
            geometry: points(monitor),
            workarea: points(monitor.workArea),
            primary: monitor.primary,
        })));
    }

    _monitorOf(widget) {
        const monitors = this._monitors.list;
        const position = widget.configuration.position;
        if (widget.view.shown)
            return Layout.monitorFor(widget.view.box, monitors);
        return monitors.find(m => m.name === position?.monitor) ??
            monitors.find(m => m.primary) ?? monitors[0];
    }

    // Asks for the picture at its monitor's scale and shows it; an answer overtaken by a
    // later request is dropped.
    async _showPicture(widget) {
        const monitor = this._monitorOf(widget);
        if (!monitor)
            return; // shown once the monitors are known
        const serial = ++widget.serial;
        widget.scale = monitor.scale;
        const stale = () => this._cancellable.is_cancelled() || widget.serial !== serial ||
            this._widgets.get(widget.view.id) !== widget;
        const picture = await this._host.pictureAtScale(widget.view.id, monitor.scale);
        if (!picture || stale())
            return;
        const [path, linksText] = picture;
        let pixbuf;
        let links;
        try {
            links = JSON.parse(linksText);
            pixbuf = await loadPixbuf(path, this._cancellable);
        } catch (error) {
            if (!this._cancellable.is_cancelled())
                log(`Widgets do Tavrinel: não consegui mostrar ${path}: ${error.message}`);
            return;
        }
        if (stale())
            return;
        const sizeChanged = JSON.stringify(widget.view.size) !== JSON.stringify(links.size);
        widget.view.showPicture(pixbuf, links, this._monitors.stageScale);
        if (sizeChanged || !widget.view.shown)
            this._place(widget);
    }

    _place(widget) {
        const view = widget.view;
        const monitors = this._monitors.list;
        if (!view.size || monitors.length === 0)
            return;
        const { width, height } = view.actor;
        const position = widget.configuration.position;
        if (position) {
            view.moveTo(Layout.placeAt(position, width, height, monitors));
            return;
        }
        if (this._host.version >= 5) {
            // The host finds the room; until it has, or while there is none, not shown.
            view.actor.hide();
            return;
        }
        // A host that keeps no positions: the first free spot of the primary monitor, kept for
        // as long as the shell runs.
        const primary = monitors.find(m => m.primary) ?? monitors[0];
        const taken = [...this._widgets.values()]
            .filter(other => other !== widget && other.view.shown)
            .map(other => other.view.box);
        const box = Layout.firstFreeSpot(primary.workArea, width, height, taken,
            this._monitors.stageScale);
        view.moveTo(box);
        widget.configuration.position = Layout.positionOn(primary, box);
    }
};
