// One placed widget on the desktop: its picture, pixel for pixel, and a transparent button over
// each of its links, which keyboard and screen readers reach by the link's title. The pointer
// reaches the widget as a whole: a click, a drag that moves it, or a secondary click for its
// menu, each handed to the delegate.
/* exported WidgetView */

const { Clutter, Cogl, St } = imports.gi;

// How far the pointer travels, in points, before a press becomes a drag rather than a click.
const DRAG_THRESHOLD = 4;

// What a screen reader says for a link without a title: the last part of its deep link.
function linkName(title, url) {
    if (title)
        return title;
    const last = url.slice(url.lastIndexOf('/') + 1);
    try {
        return decodeURIComponent(last);
    } catch (error) {
        return last;
    }
}

var WidgetView = class WidgetView {
    // `delegate` hears clicked(id, x, y) with points from the widget's top-left corner,
    // moved(id, box) after a drag, and menuRequested(id, stageX, stageY).
    constructor(id, delegate) {
        this.id = id;
        this._delegate = delegate;
        this._pixels = null;
        this._press = null;
        this._grab = null;
        this._stageScale = 1;
        this.size = null; // [width, height] in points, once a picture is shown
        this.actor = new St.Widget({
            name: `tavrinel-widget-${id}`,
            style_class: 'tavrinel-widget',
            reactive: true,
            visible: false,
        });
        // The pointer's events are taken on their way to the links' buttons, which see only
        // the keyboard's.
        this.actor.connect('captured-event', (_actor, event) => {
            switch (event.type()) {
            case Clutter.EventType.BUTTON_PRESS:
                return this._pressed(event);
            case Clutter.EventType.MOTION:
                return this._dragged(event);
            case Clutter.EventType.BUTTON_RELEASE:
                return this._released(event);
            default:
                return Clutter.EVENT_PROPAGATE;
            }
        });
    }

    destroy() {
        this._endPress();
        this.actor.destroy();
        this._delegate = null;
    }

    // The kind's name, which screen readers say for the widget as a whole.
    setName(name) {
        if (name)
            this.actor.accessible_name = name;
    }

    get shown() {
        return this.actor.visible;
    }

    get box() {
        return {
            x: this.actor.x, y: this.actor.y,
            width: this.actor.width, height: this.actor.height,
        };
    }

    // Shows `pixbuf`, drawn for the widget's `links` map (sizes in points), at `stageScale`
    // stage pixels per point.
    showPicture(pixbuf, links, stageScale) {
        const [width, height] = links.size;
        const content = St.ImageContent.new_with_preferred_size(pixbuf.width, pixbuf.height);
        const pixels = pixbuf.get_pixels();
        content.set_data(pixels,
            pixbuf.has_alpha ? Cogl.PixelFormat.RGBA_8888 : Cogl.PixelFormat.RGB_888,
            pixbuf.width, pixbuf.height, pixbuf.rowstride);
        this._pixels = {
            data: pixels, width: pixbuf.width, height: pixbuf.height,
            rowstride: pixbuf.rowstride, alpha: pixbuf.has_alpha, perPoint: pixbuf.width / width,
        };
        this._stageScale = stageScale;
        this.size = [width, height];
        this.actor.set_content(content);
        this.actor.set_size(Math.round(width * stageScale), Math.round(height * stageScale));
        this._buildLinks(links, stageScale);
    }

    moveTo(box) {
        this.actor.set_position(Math.round(box.x), Math.round(box.y));
        this.actor.show();
    }

    _buildLinks(links, stageScale) {
        this.actor.destroy_all_children();
        const buttons = [];
        if (typeof links.widgetURL === 'string') {
            buttons.push({
                frame: [0, 0, links.size[0], links.size[1]],
                url: links.widgetURL, title: null,
            });
        }
        for (const link of links.links ?? [])
            buttons.push(link);
        for (const link of buttons) {
            const [x, y, width, height] = link.frame;
            const button = new St.Button({
                style_class: 'tavrinel-widget-link',
                can_focus: true,
                reactive: true,
                accessible_name: linkName(link.title, link.url),
                x: Math.round(x * stageScale),
                y: Math.round(y * stageScale),
                width: Math.max(1, Math.round(width * stageScale)),
                height: Math.max(1, Math.round(height * stageScale)),
            });
            button.connect('clicked', () =>
                this._delegate?.clicked(this.id, x + width / 2, y + height / 2));
            this.actor.add_child(button);
        }
    }

    // The picture's rounded corners are transparent: a press there is no press on the widget.
    _transparentAt(x, y) {
        const pixels = this._pixels;
        if (!pixels || !pixels.alpha)
            return false;
        const px = Math.floor(x / this._stageScale * pixels.perPoint);
        const py = Math.floor(y / this._stageScale * pixels.perPoint);
        if (px < 0 || py < 0 || px >= pixels.width || py >= pixels.height)
            return true;
        return pixels.data[py * pixels.rowstride + px * 4 + 3] === 0;
    }

    _pressed(event) {
        if (this._press)
            return Clutter.EVENT_STOP;
        const button = event.get_button();
        if (button !== Clutter.BUTTON_PRIMARY && button !== Clutter.BUTTON_SECONDARY)
            return Clutter.EVENT_PROPAGATE;
        const [stageX, stageY] = event.get_coords();
        const [, x, y] = this.actor.transform_stage_point(stageX, stageY);
        // The box is picked whole, so nothing below is reached from here; the links' buttons
        // (the widget's own covers the corners too) must not take the press either.
        if (this._transparentAt(x, y))
            return Clutter.EVENT_STOP;
        this._press = {
            button, stageX, stageY, x, y,
            startX: this.actor.x, startY: this.actor.y, dragging: false,
        };
        // Until the release, wherever the pointer goes.
        this._grab = global.stage.grab(this.actor);
        return Clutter.EVENT_STOP;
    }

    _dragged(event) {
        const press = this._press;
        if (!press)
            return Clutter.EVENT_PROPAGATE;
        const [stageX, stageY] = event.get_coords();
        const dx = stageX - press.stageX;
        const dy = stageY - press.stageY;
        if (!press.dragging && Math.hypot(dx, dy) < DRAG_THRESHOLD * this._stageScale)
            return Clutter.EVENT_STOP;
        press.dragging = true;
        this.actor.set_position(Math.round(press.startX + dx), Math.round(press.startY + dy));
        return Clutter.EVENT_STOP;
    }

    _released(event) {
        const press = this._press;
        if (!press) {
            // The release of a press in a transparent corner: no button may see it alone.
            const button = event.get_button();
            return button === Clutter.BUTTON_PRIMARY || button === Clutter.BUTTON_SECONDARY
                ? Clutter.EVENT_STOP : Clutter.EVENT_PROPAGATE;
        }
        if (event.get_button() !== press.button)
            return Clutter.EVENT_PROPAGATE;
        this._endPress();
        const [stageX, stageY] = event.get_coords();
        if (press.dragging)
            this._delegate?.moved(this.id, this.box);
        else if (press.button === Clutter.BUTTON_SECONDARY)
            this._delegate?.menuRequested(this.id, stageX, stageY);
        else
            this._delegate?.clicked(this.id, press.x / this._stageScale,
                press.y / this._stageScale);
        return Clutter.EVENT_STOP;
    }

    _endPress() {
        this._press = null;
        this._grab?.dismiss();
        this._grab = null;
    }
};
