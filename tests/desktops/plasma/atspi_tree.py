"""What the Plasma bed's AT-SPI scripts share: walking an accessible tree, and the top-level
objects (windows, panels) of one process's application. A node that goes away while it is read
is passed over."""
import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402


def walk(node, depth=0):
    """Every node below node, node first, depth first."""
    if node is None or depth > 30:
        return
    yield node
    try:
        count = node.get_child_count()
    except GLib.Error:
        return
    for i in range(count):
        try:
            child = node.get_child_at_index(i)
        except GLib.Error:
            continue
        yield from walk(child, depth + 1)


def top_levels(pid):
    """The top-level objects of the applications of process pid."""
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        try:
            app = desktop.get_child_at_index(i)
            if app is None or app.get_process_id() != pid:
                continue
            for j in range(app.get_child_count()):
                top = app.get_child_at_index(j)
                if top is not None:
                    yield top
        except GLib.Error:
            continue
