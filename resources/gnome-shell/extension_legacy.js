// GNOME Shell 43-44: a legacy extension script.
'use strict';
const {Gio, GLib, Meta} = imports.gi;

@FOCUS_REPORTER@

class Extension {
    enable() {
        this._reporter = new FocusReporter(global.display, sessionBus(Gio, GLib), Meta.WindowClientType.X11);
        this._reporter.enable();
    }

    disable() {
        this._reporter.disable();
        this._reporter = null;
    }
}

function init() {
    return new Extension();
}
