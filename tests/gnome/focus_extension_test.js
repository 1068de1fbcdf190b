// The GNOME Shell extension that reports the focus to the driver, outside the shell: both built variants
// (43: the legacy script, 45: the ES module) are loaded as the shell loads them, enabled with a stand-in
// for global.display, and checked against a stand-in driver on a private session bus: what each window is
// reported as, nothing before the driver's name is owned or after it is gone, the focus at the moment the
// name appears, and nothing left connected after disable(). Run by focus_extension_test.sh.
//
// usage: gjs -m focus_extension_test.js EXTENSIONS_FOLDER (build/bin/gnome-shell) STUB_FOLDER
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import Meta from 'gi://Meta';
import System from 'system';

const [extensionsFolder, stubFolder] = ARGV;
const uuid = 'focus@org.zeb.GMouse';
let failures = 0;

function check(ok, what) {
    if (!ok) {
        failures++;
        printerr(`FAIL: ${what}`);
    }
}

function spin(ms) {
    const context = GLib.MainContext.default();
    const until = GLib.get_monotonic_time() + ms * 1000;
    while (GLib.get_monotonic_time() < until)
        context.iteration(false) || GLib.usleep(2000);
}

// A window as Meta.Window answers for it.
function fakeWindow({appId = null, sandboxed = null, wmClass = null, pid = -1, x = false, title = 'secret'}) {
    return {
        get_gtk_application_id: () => appId,
        get_sandboxed_app_id: () => sandboxed,
        get_wm_class: () => wmClass,
        get_pid: () => pid,
        get_client_type: () => (x ? Meta.WindowClientType.X11 : Meta.WindowClientType.WAYLAND),
        get_title: () => title,
    };
}

// global.display: the focus and its notify::focus-window handlers.
class FakeDisplay {
    constructor() {
        this.focus_window = null;
        this.handlers = new Map();
        this.next = 1;
    }
    connect(signal, handler) {
        check(signal === 'notify::focus-window', `connected to ${signal}`);
        this.handlers.set(this.next, handler);
        return this.next++;
    }
    disconnect(id) {
        check(this.handlers.delete(id), `disconnected unknown handler ${id}`);
    }
    focus(window) {
        this.focus_window = window;
        for (const handler of this.handlers.values())
            handler();
    }
}

// The driver's side: owns org.zeb.GMouse on demand and records each WindowFocused call.
const driverXml = `<node><interface name="org.zeb.GMouse.ShellFocus1">
  <method name="WindowFocused"><arg type="s" direction="in"/><arg type="s" direction="in"/>
  <arg type="i" direction="in"/><arg type="b" direction="in"/></method></interface></node>`;
class FakeDriver {
    constructor() {
        this.calls = [];
        this.connection = Gio.DBus.session;
        this.registration = this.connection.register_object('/org/zeb/GMouse/ShellFocus',
            Gio.DBusNodeInfo.new_for_xml(driverXml).interfaces[0],
            (connection, sender, path, iface, method, parameters, invocation) => {
                this.calls.push(parameters.deepUnpack());
                invocation.return_value(null);
            }, null, null);
        this.owner = 0;
    }
    appear() {
        let owned = false;
        this.owner = Gio.bus_own_name_on_connection(this.connection, 'org.zeb.GMouse', Gio.BusNameOwnerFlags.NONE,
            () => { owned = true; }, null);
        for (let i = 0; i < 200 && !owned; i++)
            spin(10);
        check(owned, 'the stand-in driver did not get its name');
    }
    vanish() {
        Gio.bus_unown_name(this.owner);
        this.owner = 0;
        spin(60);
    }
    take() {
        spin(60);
        const calls = this.calls;
        this.calls = [];
        return calls;
    }
}

const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);

async function loadVariant(variant) {
    const folder = `${extensionsFolder}/${variant}/${uuid}`;
    const metadata = JSON.parse(new TextDecoder().decode(GLib.file_get_contents(`${folder}/metadata.json`)[1]));
    check(metadata.uuid === uuid, `${variant}: metadata uuid ${metadata.uuid}`);
    if (variant === '43') {
        check(same(metadata['shell-version'], ['43', '44']), `43: shell-version ${metadata['shell-version']}`);
        imports.searchPath.unshift(folder);
        const extension = imports.extension.init();
        imports.searchPath.shift();
        return extension;
    }
    check(metadata['shell-version'].includes('45'), `45: shell-version ${metadata['shell-version']}`);
    // The shell's own Extension base class is a resource of gnome-shell: a copy of the module takes a stand-in.
    const text = new TextDecoder().decode(GLib.file_get_contents(`${folder}/extension.js`)[1]);
    const copy = `${stubFolder}/extension45.js`;
    GLib.file_set_contents(copy, text.replace('resource:///org/gnome/shell/extensions/extension.js',
        './extension_base_stub.js'));
    const module = await import(`file://${copy}`);
    return new module.default(metadata);
}

const driver = new FakeDriver();
const cases = [
    // [window, what the driver hears]
    [{appId: 'org.zeb.NativeGame', wmClass: 'org.zeb.NativeGame', pid: 4242}, ['org.zeb.NativeGame', 'org.zeb.NativeGame', 4242, false]],
    [{sandboxed: 'com.example.Flat', wmClass: 'flat', pid: 77}, ['com.example.Flat', 'flat', 77, false]],
    [{appId: 'org.gtk.App', sandboxed: 'com.example.Flat', wmClass: 'app', pid: 5}, ['org.gtk.App', 'app', 5, false]],
    [{wmClass: 'game.exe', pid: 9001, x: true}, ['', 'game.exe', 9001, true]],
    [{wmClass: null, pid: 0}, ['', '', 0, false]],
    [{wmClass: 'xterm', pid: -1, x: true}, ['', 'xterm', 0, true]],
];

for (const variant of ['43', '45']) {
    const display = new FakeDisplay();
    globalThis.global = {display};
    const extension = await loadVariant(variant);
    display.focus_window = fakeWindow(cases[0][0]);

    extension.enable();
    display.focus(fakeWindow(cases[1][0]));
    check(same(driver.take(), []), `${variant}: reported while the driver was not on the bus`);
    check(display.handlers.size === 0, `${variant}: watches the focus while the driver is not on the bus`);

    driver.appear();
    check(same(driver.take(), [cases[1][1]]), `${variant}: the focus when the driver appeared`);
    for (const [window, expected] of cases) {
        display.focus(fakeWindow(window));
        const calls = driver.take();
        check(same(calls, [expected]), `${variant}: ${JSON.stringify(window)} reported as ${JSON.stringify(calls)}`);
        check(!JSON.stringify(calls).includes('secret'), `${variant}: the title went to the driver`);
    }
    display.focus(null);
    check(same(driver.take(), [['', '', 0, false]]), `${variant}: no window with the focus`);

    driver.vanish();
    display.focus(fakeWindow(cases[0][0]));
    check(same(driver.take(), []), `${variant}: reported after the driver left the bus`);
    driver.appear();
    check(same(driver.take(), [cases[0][1]]), `${variant}: the focus when the driver came back`);

    extension.disable();
    check(display.handlers.size === 0, `${variant}: a focus handler left after disable`);
    driver.vanish();
    driver.appear();
    display.focus(fakeWindow(cases[1][0]));
    check(same(driver.take(), []), `${variant}: reported after disable`);
    driver.vanish();
}

if (failures) {
    printerr(`${failures} check(s) failed`);
    System.exit(1);
}
print('PASS');
