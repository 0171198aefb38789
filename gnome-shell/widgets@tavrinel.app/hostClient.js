// The widget host on the session bus, as this extension sees it: present or away, its
// placements, pictures and signals. Every call is asynchronous and carries the cancellable of
// the host's current appearance on the bus, so nothing answers into a torn-down extension.
/* exported HostClient */

const { Gio, GLib } = imports.gi;

const BUS_NAME = 'app.tavrinel.WidgetHost1';
const OBJECT_PATH = '/app/tavrinel/WidgetHost1';
const INTERFACE_NAME = 'app.tavrinel.WidgetHost1';
// A picture is answered once drawn, which can take the extension's whole round.
const CALL_TIMEOUT_MS = 30000;

function isCancelled(error) {
    return error instanceof GLib.Error &&
        error.matches(Gio.IOErrorEnum, Gio.IOErrorEnum.CANCELLED);
}

const FRONT_INTERFACE_NAME = 'app.tavrinel.WidgetFront1';
const FRONT_OBJECT_PATH = '/app/tavrinel/WidgetFront1';

// Reads the one interface description shipped beside the extension: the host's interface,
// and the text of the one a front end serves (the form an exported object is made from).
function loadInterfaces(folder) {
    const file = folder.get_child(`${INTERFACE_NAME}.xml`);
    const [, bytes] = file.load_contents(null);
    const xml = new TextDecoder().decode(bytes);
    const front = xml.match(
        new RegExp(`<interface name="${FRONT_INTERFACE_NAME}">[\\s\\S]*?</interface>`));
    return {
        host: Gio.DBusNodeInfo.new_for_xml(xml).lookup_interface(INTERFACE_NAME),
        front: front ? `<node>${front[0]}</node>` : null,
    };
}

// Unpacks one entry of GetCurrentConfigurations: kind, family, id, and where known the kind's
// name, the families it is offered in and the widget's place (monitor, x, y).
function unpackConfiguration(entry) {
    const value = key => entry[key] ? entry[key].deepUnpack() : undefined;
    const configuration = {
        id: value('id'), kind: value('kind'), family: value('family'),
        name: value('name') ?? null, families: value('families') ?? null,
    };
    const monitor = value('monitor');
    const x = value('x');
    const y = value('y');
    if (typeof monitor === 'string' && typeof x === 'number' && typeof y === 'number')
        configuration.position = { monitor, x, y };
    return configuration;
}

var HostClient = class HostClient {
    // `delegate` hears hostAppeared(), hostVanished(), placementsChanged(configurations) and
    // pictureChanged(id), and answers pointerMonitor() for the host: the connector name of the
    // monitor under the pointer, where new widgets go.
    constructor(extensionFolder, delegate) {
        this._delegate = delegate;
        const interfaces = loadInterfaces(extensionFolder);
        this._interface = interfaces.host;
        // Hosts before version 5 neither describe nor call it.
        this._front = interfaces.front && Gio.DBusExportedObject.wrapJSObject(interfaces.front,
            { GetPointerMonitor: () => this._delegate?.pointerMonitor() ?? '' });
        this._front?.export(Gio.DBus.session, FRONT_OBJECT_PATH);
        this._proxy = null;
        this._proxySignalId = 0;
        this._cancellable = null;
        // Asking for the name starts the host through bus activation when none runs.
        this._watchId = Gio.bus_watch_name(Gio.BusType.SESSION, BUS_NAME,
            Gio.BusNameWatcherFlags.AUTO_START,
            () => this._appeared(), () => this._vanished());
    }

    get version() {
        const version = this._proxy?.get_cached_property('Version');
        return version ? version.unpack() : 0;
    }

    destroy() {
        // The host lays widgets out on the monitors of the front ends still showing them.
        if (this.version >= 5) {
            this._proxy.call('SetMonitors', new GLib.Variant('(aa{sv})', [[]]),
                Gio.DBusCallFlags.NO_AUTO_START, -1, null, null);
        }
        this._front?.unexport();
        if (this._watchId) {
            Gio.bus_unwatch_name(this._watchId);
            this._watchId = 0;
        }
        this._dropProxy();
        this._delegate = null;
    }

    _appeared() {
        this._dropProxy();
        this._cancellable = new Gio.Cancellable();
        const cancellable = this._cancellable;
        Gio.DBusProxy.new(Gio.DBus.session, Gio.DBusProxyFlags.DO_NOT_AUTO_START,
            this._interface, BUS_NAME, OBJECT_PATH, INTERFACE_NAME, cancellable,
            (source, result) => {
                let proxy;
                try {
                    proxy = Gio.DBusProxy.new_finish(result);
                } catch (error) {
                    if (!isCancelled(error))
                        log(`Widgets do Tavrinel: sem o host: ${error.message}`);
                    return;
                }
                if (cancellable.is_cancelled())
                    return;
                this._proxy = proxy;
                this._proxySignalId = proxy.connect('g-signal',
                    (_proxy, _sender, name, parameters) => this._signal(name, parameters));
                this._delegate.hostAppeared();
                this.refresh();
            });
    }

    _vanished() {
        const hadProxy = this._proxy !== null;
        this._dropProxy();
        if (hadProxy)
            this._delegate?.hostVanished();
    }

    _dropProxy() {
        this._cancellable?.cancel();
        this._cancellable = null;
        if (this._proxy && this._proxySignalId)
            this._proxy.disconnect(this._proxySignalId);
        this._proxySignalId = 0;
        this._proxy = null;
    }

    _signal(name, parameters) {
        if (name === 'PlacementsChanged')
            this.refresh();
        else if (name === 'PictureChanged')
            this._delegate.pictureChanged(parameters.deepUnpack()[0]);
    }

    // Reads every placement anew; signals that came meanwhile are covered by the answer.
    refresh() {
        this._call('GetCurrentConfigurations', null).then(reply => {
            if (reply)
                this._delegate.placementsChanged(reply.get_child_value(0).deepUnpack()
                    .map(unpackConfiguration));
        });
    }

    // [path, linksJSON] of the widget's picture at `scale`; null while it is not drawn.
    pictureAtScale(id, scale) {
        return this._call('GetPictureAtScale', new GLib.Variant('(su)', [id, scale]))
            .then(reply => {
                const [path, links] = reply ? reply.deepUnpack() : ['', ''];
                return path ? [path, links] : null;
            });
    }

    click(id, x, y) {
        return this._call('Click', new GLib.Variant('(sdd)', [id, x, y]));
    }

    remove(id) {
        return this._call('Remove', new GLib.Variant('(s)', [id]));
    }

    // Positions and sizes came with version 5 of the interface; older hosts keep neither.
    setPosition(id, position) {
        if (this.version < 5)
            return Promise.resolve(null);
        return this._call('SetPosition', new GLib.Variant('(ssdd)',
            [id, position.monitor, position.x, position.y]));
    }

    // `monitors` are {name, geometry: [x, y, width, height], workarea: [...], primary} in
    // points; the host lays the widgets out on them.
    setMonitors(monitors) {
        if (this.version < 5)
            return Promise.resolve(null);
        const list = monitors.map(monitor => ({
            name: new GLib.Variant('s', monitor.name),
            geometry: new GLib.Variant('(iiii)', monitor.geometry),
            workarea: new GLib.Variant('(iiii)', monitor.workarea),
            primary: new GLib.Variant('b', monitor.primary),
        }));
        return this._call('SetMonitors', new GLib.Variant('(aa{sv})', [list]));
    }

    setFamily(id, family) {
        if (this.version < 5)
            return Promise.resolve(null);
        return this._call('SetFamily', new GLib.Variant('(ss)', [id, family]));
    }

    // The reply, or null when the host is away or refused (the refusal is logged): a host
    // that is away is a normal state here, never an error for the person.
    _call(method, parameters) {
        const proxy = this._proxy;
        const cancellable = this._cancellable;
        if (!proxy)
            return Promise.resolve(null);
        return new Promise(resolve => {
            proxy.call(method, parameters, Gio.DBusCallFlags.NO_AUTO_START, CALL_TIMEOUT_MS,
                cancellable, (_proxy, result) => {
                    try {
                        resolve(proxy.call_finish(result));
                    } catch (error) {
                        if (!isCancelled(error))
                            log(`Widgets do Tavrinel: ${method}: ${error.message}`);
                        resolve(null);
                    }
                });
        }).then(reply => cancellable.is_cancelled() ? null : reply);
    }
};
