// Shows the widgets that the widget host keeps on the desktop, below the windows. The
// lifecycle only: everything enable() builds, disable() takes down, any number of times.
/* exported init */

const ExtensionUtils = imports.misc.extensionUtils;
const Me = ExtensionUtils.getCurrentExtension();
const { DesktopWidgets } = Me.imports.desktopWidgets;

class Extension {
    constructor() {
        this._widgets = null;
    }

    enable() {
        this._widgets = new DesktopWidgets(Me.dir);
    }

    disable() {
        this._widgets?.destroy();
        this._widgets = null;
    }
}

function init() {
    return new Extension();
}
