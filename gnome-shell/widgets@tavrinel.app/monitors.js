// The shell's monitors as the host names them: by connector (the same names every front end
// stores positions under), with their geometry in stage pixels and the scale pictures are drawn
// at for them. Connector names come from the display configuration service, asked again
// whenever the monitors change.
/* exported Monitors */

const { Gio, GLib, Meta, St } = imports.gi;
const Main = imports.ui.main;

const DISPLAY_CONFIG = 'org.gnome.Mutter.DisplayConfig';
const DISPLAY_CONFIG_PATH = '/org/gnome/Mutter/DisplayConfig';

function monitorManager() {
    return global.backend?.get_monitor_manager?.() ?? Meta.MonitorManager.get();
}

var Monitors = class Monitors {
    // `onChanged` runs once the monitors are known, and whenever they or their work areas
    // change.
    constructor(onChanged) {
        this._onChanged = onChanged;
        this._names = null;
        this._cancellable = null;
        this._changedId = Main.layoutManager.connect('monitors-changed', () => {
            if (this._names)
                this._update();
        });
        // Panels take their room after the monitors are known, during the shell's start-up.
        this._workAreasId = global.display.connect('workareas-changed', () => {
            if (this._names)
                this._onChanged?.();
        });
        // The display configuration comes on the bus during the shell's start-up; until then
        // the monitors are not known.
        this._watchId = Gio.bus_watch_name(Gio.BusType.SESSION, DISPLAY_CONFIG,
            Gio.BusNameWatcherFlags.NONE, () => this._update(), null);
    }

    destroy() {
        this._cancellable?.cancel();
        this._cancellable = null;
        if (this._changedId)
            Main.layoutManager.disconnect(this._changedId);
        this._changedId = 0;
        if (this._workAreasId)
            global.display.disconnect(this._workAreasId);
        this._workAreasId = 0;
        if (this._watchId)
            Gio.bus_unwatch_name(this._watchId);
        this._watchId = 0;
        this._onChanged = null;
    }

    get ready() {
        return this._names !== null;
    }

    // Stage pixels per point: the shell's interface scale (1 where monitors are scaled as
    // logical pixels).
    get stageScale() {
        return St.ThemeContext.get_for_stage(global.stage).scale_factor;
    }

    // The monitors: {name, index, x, y, width, height, primary, scale, workArea}, where
    // `scale` is the picture scale that shows pixel for pixel on it.
    get list() {
        if (!this._names)
            return [];
        const stageScale = this.stageScale;
        return Main.layoutManager.monitors.map(monitor => {
            const area = Main.layoutManager.getWorkAreaForMonitor(monitor.index);
            // Where the stage is in device pixels the interface scale is the one drawn; where
            // it is in logical pixels, each monitor draws at its own.
            const scale = stageScale > 1 ? stageScale : Math.ceil(monitor.geometry_scale);
            return {
                name: this._names.get(monitor.index) ?? `monitor-${monitor.index}`,
                index: monitor.index,
                x: monitor.x, y: monitor.y, width: monitor.width, height: monitor.height,
                primary: monitor.index === Main.layoutManager.primaryIndex,
                scale: Math.min(3, Math.max(1, scale)),
                workArea: { x: area.x, y: area.y, width: area.width, height: area.height },
            };
        });
    }

    _update() {
        this._cancellable?.cancel();
        const cancellable = new Gio.Cancellable();
        this._cancellable = cancellable;
        Gio.DBus.session.call(DISPLAY_CONFIG, DISPLAY_CONFIG_PATH, DISPLAY_CONFIG,
            'GetCurrentState', null, null, Gio.DBusCallFlags.NO_AUTO_START, -1, cancellable,
            (connection, result) => {
                const names = new Map();
                try {
                    const [, monitors] = connection.call_finish(result).deepUnpack();
                    const manager = monitorManager();
                    for (const [[connector]] of monitors) {
                        const index = manager.get_monitor_for_connector(connector);
                        if (index >= 0)
                            names.set(index, connector);
                    }
                } catch (error) {
                    if (error instanceof GLib.Error &&
                        error.matches(Gio.IOErrorEnum, Gio.IOErrorEnum.CANCELLED))
                        return;
                    // Without connector names the monitors' order names them.
                    log(`Widgets do Tavrinel: sem os nomes dos monitores: ${error.message}`);
                }
                this._names = names;
                this._onChanged?.();
            });
    }
};
