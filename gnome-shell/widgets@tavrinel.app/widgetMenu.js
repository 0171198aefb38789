// The menu of a widget's secondary click: its sizes, adding widgets from the gallery, and its
// removal, as on the other desktops.
/* exported WidgetMenu */

const { Gio, St } = imports.gi;
const BoxPointer = imports.ui.boxpointer;
const Main = imports.ui.main;
const PopupMenu = imports.ui.popupMenu;
const Util = imports.misc.util;

const FAMILIES = [['small', 'Pequeno'], ['medium', 'Médio'], ['large', 'Grande']];
const GALLERY_DESKTOP_ID = 'app.tavrinel.WidgetGallery.desktop';

function openGallery() {
    const gallery = Gio.DesktopAppInfo.new(GALLERY_DESKTOP_ID);
    if (gallery) {
        gallery.launch([], global.create_app_launch_context(0, -1));
        return;
    }
    // Says so in a notification when widgetd is not on the path either.
    Util.spawn(['widgetd', 'gallery']);
}

var WidgetMenu = class WidgetMenu {
    // `owner` is the actor whose menu this is, for the menu's grab.
    constructor(owner) {
        this._menu = new PopupMenu.PopupMenu(Main.layoutManager.dummyCursor, 0, St.Side.TOP);
        this._menu.actor.add_style_class_name('background-menu');
        this._menu.actor.hide();
        Main.layoutManager.uiGroup.add_actor(this._menu.actor);
        this._manager = new PopupMenu.PopupMenuManager(owner);
        this._manager.addMenu(this._menu);
    }

    destroy() {
        // The manager lets go of a destroyed menu by itself.
        this._menu.destroy();
        this._manager = null;
    }

    // `widget` is the widget's configuration (its family, and the families it is offered in
    // where the host says); `actions` has setFamily(family) (absent where the host cannot
    // change sizes) and remove().
    open(stageX, stageY, widget, actions) {
        this._menu.removeAll();
        const family = widget.family;
        const offered = widget.families ?? FAMILIES.map(([name]) => name);
        if (actions.setFamily) {
            for (const [name, label] of FAMILIES.filter(([name]) => offered.includes(name))) {
                const item = this._menu.addAction(label, () => actions.setFamily(name));
                item.setOrnament(name === family ? PopupMenu.Ornament.DOT
                    : PopupMenu.Ornament.NONE);
            }
            this._menu.addMenuItem(new PopupMenu.PopupSeparatorMenuItem());
        }
        this._menu.addAction('Adicionar widgets…', openGallery);
        this._menu.addAction('Remover widget', () => actions.remove());
        Main.layoutManager.setDummyCursorGeometry(stageX, stageY, 0, 0);
        this._menu.open(BoxPointer.PopupAnimation.FULL);
        // The keyboard goes on from the first item, as in the shell's other menus.
        this._menu.actor.navigate_focus(null, St.DirectionType.TAB_FORWARD, false);
    }
};
