// Where widgets go on the desktop, the same rules as the desktop windows' front end: stored
// positions are the top-left corner as fractions of a monitor named by its connector, and a
// widget without one goes to the first free spot from the top-right corner of the work area.
// Boxes are {x, y, width, height} in stage pixels. No Shell imports: the rules stand alone.
/* exported firstFreeSpot, positionOn, placeAt, monitorFor */

const MARGIN = 24;
const GAP = 24;
// Columns are a small widget wide, so that a medium one takes two (170 + 24 + 170 = 364).
const CELL = 170;

function intersects(a, b) {
    return a.x < b.x + b.width && b.x < a.x + a.width &&
        a.y < b.y + b.height && b.y < a.y + a.height;
}

function inflated(box, by) {
    return { x: box.x - by, y: box.y - by, width: box.width + 2 * by, height: box.height + 2 * by };
}

function clampInto(start, length, areaStart, areaLength) {
    return Math.max(areaStart, Math.min(start, areaStart + areaLength - length));
}

// The grid is in points; `scale` stage pixels make one point.
function firstFreeSpot(area, width, height, taken, scale = 1) {
    const margin = MARGIN * scale;
    const gap = GAP * scale;
    const step = (CELL + GAP) * scale;
    const top = area.y + margin;
    const left = area.x + margin;
    for (let right = area.x + area.width - margin; right - width >= left; right -= step) {
        const candidate = { x: right - width, y: top, width, height };
        while (candidate.y + height <= area.y + area.height - margin) {
            const blocker = taken.find(box => intersects(inflated(box, gap), candidate));
            if (!blocker)
                return candidate;
            candidate.y = Math.max(candidate.y + 1, blocker.y + blocker.height + gap);
        }
    }
    return {
        x: Math.max(area.x, area.x + area.width - margin - width), y: top, width, height,
    };
}

// `monitor` is {name, x, y, width, height}.
function positionOn(monitor, box) {
    const fraction = (offset, length) =>
        length > 0 ? Math.min(1, Math.max(0, offset / length)) : 0;
    return {
        monitor: monitor.name,
        x: fraction(box.x - monitor.x, monitor.width),
        y: fraction(box.y - monitor.y, monitor.height),
    };
}

// On its monitor when that one is connected, else at the same fractions of the primary (the
// position is kept, so the widget goes back when its monitor returns); always wholly on the
// monitor it lands on. Null without monitors.
function placeAt(position, width, height, monitors) {
    const monitor = monitors.find(m => m.name === position.monitor) ??
        monitors.find(m => m.primary) ?? monitors[0];
    if (!monitor)
        return null;
    const x = monitor.x + Math.round(position.x * monitor.width);
    const y = monitor.y + Math.round(position.y * monitor.height);
    return {
        x: clampInto(x, width, monitor.x, monitor.width),
        y: clampInto(y, height, monitor.y, monitor.height),
        width, height,
    };
}

// The monitor holding most of `box`, else the primary.
function monitorFor(box, monitors) {
    let best = null;
    let bestOverlap = 0;
    for (const monitor of monitors) {
        const width = Math.min(box.x + box.width, monitor.x + monitor.width) -
            Math.max(box.x, monitor.x);
        const height = Math.min(box.y + box.height, monitor.y + monitor.height) -
            Math.max(box.y, monitor.y);
        const overlap = width > 0 && height > 0 ? width * height : 0;
        if (overlap > bestOverlap) {
            best = monitor;
            bestOverlap = overlap;
        }
    }
    return best ?? monitors.find(m => m.primary) ?? monitors[0] ?? null;
}
