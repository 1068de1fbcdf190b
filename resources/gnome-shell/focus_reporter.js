// Tells the mouse driver which window has the focus, so that its application profiles follow native
// Wayland windows too (GNOME offers no other program a way to learn that). Each focus change, and the
// focus at the moment the driver's bus name appears, goes to the driver as one D-Bus call:
//   org.zeb.GMouse /org/zeb/GMouse/ShellFocus org.zeb.GMouse.ShellFocus1.WindowFocused(
//       s appId, s wmClass, i pid, b xClient)
// appId is the window's GTK application id or its sandbox's app id, wmClass its WM class, pid its process
// (0: unknown), xClient whether it is a client of XWayland; all empty, 0 and false when no window has the
// focus. Nothing else of the window (no title) is sent. Nothing is sent while the driver is not on the
// session bus, and the calls never start it (NO_AUTO_START). disable() leaves no signal handler and no bus
// watch behind.
//
// This body is shared by the two entry files (a legacy script for GNOME Shell 43-44, an ES module for
// 45 and later); the build puts it into each. It takes what it calls from outside (the display, the bus),
// so that a plain gjs test can drive it.

var kDriverName = 'org.zeb.GMouse';
var kReportPath = '/org/zeb/GMouse/ShellFocus';
var kReportInterface = 'org.zeb.GMouse.ShellFocus1';
var kReportMethod = 'WindowFocused';

// What the driver is told of `window` (a Meta.Window or null): [appId, wmClass, pid, xClient].
// `xClientType` is Meta.WindowClientType.X11.
function describeWindow(window, xClientType) {
    if (!window)
        return ['', '', 0, false];
    const text = value => (typeof value === 'string' ? value : '');
    const appId = text(window.get_gtk_application_id()) || text(window.get_sandboxed_app_id());
    const pid = window.get_pid();
    return [appId, text(window.get_wm_class()), Number.isInteger(pid) && pid > 0 ? pid : 0,
        window.get_client_type() === xClientType];
}

// `display`: global.display (notify::focus-window, focus_window). `bus`: {watch(name, appeared, vanished)
// -> id, unwatch(id), report(values)}.
var FocusReporter = class FocusReporter {
    constructor(display, bus, xClientType) {
        this._display = display;
        this._bus = bus;
        this._xClientType = xClientType;
        this._watch = 0;
        this._focusHandler = 0;
    }

    enable() {
        if (this._watch)
            return;
        this._watch = this._bus.watch(kDriverName, () => this._driverAppeared(), () => this._driverVanished());
    }

    disable() {
        this._driverVanished();
        if (this._watch)
            this._bus.unwatch(this._watch);
        this._watch = 0;
    }

    _driverAppeared() {
        if (!this._focusHandler)
            this._focusHandler = this._display.connect('notify::focus-window', () => this._report());
        this._report();
    }

    _driverVanished() {
        if (this._focusHandler)
            this._display.disconnect(this._focusHandler);
        this._focusHandler = 0;
    }

    _report() {
        this._bus.report(describeWindow(this._display.focus_window, this._xClientType));
    }
};

// The bus of the running shell, through Gio.
function sessionBus(Gio, GLib) {
    return {
        watch: (name, appeared, vanished) =>
            Gio.bus_watch_name(Gio.BusType.SESSION, name, Gio.BusNameWatcherFlags.NONE, appeared, vanished),
        unwatch: id => Gio.bus_unwatch_name(id),
        report: values => Gio.DBus.session.call(kDriverName, kReportPath, kReportInterface, kReportMethod,
            new GLib.Variant('(ssib)', values), null, Gio.DBusCallFlags.NO_AUTO_START, -1, null, null),
    };
}
