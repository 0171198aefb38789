// The tests' eyes inside the shell: hides the overview the shell starts in and the banners, and
// answers on the session bus what a test cannot see from outside (actors by name, keyboard focus).
/* exported init */

const { Gio, St } = imports.gi;
const Main = imports.ui.main;

const PROBE_XML = `
<node>
  <interface name="app.tavrinel.Tests.ShellProbe">
    <!-- Started, and showing the desktop rather than the overview. -->
    <method name="Ready"><arg type="b" direction="out"/></method>
    <!-- How many actors on the stage have a name starting with the prefix. -->
    <method name="ActorCount">
      <arg name="prefix" type="s" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <!-- Whether the actor of this name is shown, and its place on the stage. -->
    <method name="ActorPosition">
      <arg name="name" type="s" direction="in"/>
      <arg type="(bii)" direction="out"/>
    </method>
    <!-- Gives the keyboard to the Ctrl+Alt+Tab group whose root has this name, as that
         switcher does; false when there is no such group. -->
    <method name="FocusGroup">
      <arg name="name" type="s" direction="in"/>
      <arg type="b" direction="out"/>
    </method>
    <!-- Whether a menu is on the screen, closing ones included. -->
    <method name="MenuShown"><arg type="b" direction="out"/></method>
    <!-- Where the pointer is on the stage. -->
    <method name="Pointer"><arg type="(ii)" direction="out"/></method>
    <!-- The accessible name of the actor with the keyboard focus (its label's text where it
         has no name of its own), or an empty text. -->
    <method name="FocusedName"><arg type="s" direction="out"/></method>
  </interface>
</node>`;

function findActor(actor, name) {
    if (actor.name === name)
        return actor;
    for (const child of actor.get_children()) {
        const found = findActor(child, name);
        if (found)
            return found;
    }
    return null;
}

function countActors(actor, prefix) {
    let count = actor.name?.startsWith(prefix) ? 1 : 0;
    for (const child of actor.get_children())
        count += countActors(child, prefix);
    return count;
}

class Probe {
    enable() {
        // The desktop as a session shows it once started: no overview, and no banners over it
        // (one says that root runs the session).
        Main.messageTray.bannerBlocked = true;
        if (Main.layoutManager._startingUp) {
            this._startupId = Main.layoutManager.connect('startup-complete',
                () => Main.overview.hide());
        } else {
            Main.overview.hide();
        }
        this._object = Gio.DBusExportedObject.wrapJSObject(PROBE_XML, {
            Ready: () => !Main.layoutManager._startingUp && !Main.overview.visible,
            ActorCount: prefix => countActors(global.stage, prefix),
            ActorPosition: name => {
                const actor = findActor(global.stage, name);
                if (!actor?.mapped)
                    return [false, 0, 0];
                const [x, y] = actor.get_transformed_position();
                return [true, Math.round(x), Math.round(y)];
            },
            FocusGroup: name => {
                const item = Main.ctrlAltTabManager._items.find(i => i.root.name === name);
                if (item)
                    Main.ctrlAltTabManager.focusGroup(item, global.get_current_time());
                return Boolean(item);
            },
            MenuShown: () => Main.uiGroup.get_children().some(actor =>
                actor.visible && actor.has_style_class_name?.('popup-menu-boxpointer')),
            Pointer: () => global.get_pointer().slice(0, 2),
            FocusedName: () => {
                const focus = global.stage.get_key_focus();
                if (!(focus instanceof St.Widget))
                    return '';
                return focus.accessible_name || focus.label_actor?.text || '';
            },
        });
        this._object.export(Gio.DBus.session, '/app/tavrinel/Tests/ShellProbe');
        this._nameId = Gio.bus_own_name(Gio.BusType.SESSION, 'app.tavrinel.Tests.ShellProbe',
            Gio.BusNameOwnerFlags.NONE, null, null, null);
    }

    disable() {
        Main.messageTray.bannerBlocked = false;
        if (this._startupId)
            Main.layoutManager.disconnect(this._startupId);
        this._startupId = 0;
        Gio.bus_unown_name(this._nameId);
        this._object.unexport();
    }
}

function init() {
    return new Probe();
}
