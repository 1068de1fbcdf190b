// GNOME Shell 45 and later: an ES module.
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import Meta from 'gi://Meta';
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

@FOCUS_REPORTER@

export default class MouseFocusExtension extends Extension {
    enable() {
        this._reporter = new FocusReporter(global.display, sessionBus(Gio, GLib), Meta.WindowClientType.X11);
        this._reporter.enable();
    }

    disable() {
        this._reporter.disable();
        this._reporter = null;
    }
}
