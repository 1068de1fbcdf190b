// Stands in for gnome-shell's resource:///org/gnome/shell/extensions/extension.js in
// focus_extension_test.js: the base class of a GNOME Shell 45+ extension, which keeps its metadata.
export class Extension {
    constructor(metadata) {
        this.metadata = metadata;
    }
}
