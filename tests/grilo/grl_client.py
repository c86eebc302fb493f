#===- grl_client.py - a Grilo application, through GObject introspection ---===#
"""Usage: grl_client.py COMMAND [ARGS]; prints one JSON document.

Loads grl-melvano from $GRL_PLUGIN_PATH (with library-path from $GRL_MELVANO_LIBRARY
when set) and runs one of:
  page CONTAINER-ID SKIP COUNT   browse a page: [{id, title, childcount}]
  slow TRACK-ID                  browse the root fast, then resolve the thumbnail:
                                 {slow_keys, browsed_thumbnails, thumbnail}
  changed GROUP-ID NEWFILE       watch for content-changed, move NEWFILE over the
                                 library, then browse the group again: {changed, titles}
  cancel                         a browse cancelled at once: {error}
"""

import json
import os
import sys

import gi

gi.require_version("Grl", "0.3")
from gi.repository import GLib, Grl  # noqa: E402

PATIENCE_S = 60


def source():
    Grl.init([])
    registry = Grl.Registry.get_default()
    library = os.environ.get("GRL_MELVANO_LIBRARY")
    if library:
        config = Grl.Config.new("grl-melvano", None)
        config.set_string("library-path", library)
        registry.add_config(config)
    registry.load_all_plugins(True)
    found = registry.lookup_source("grl-melvano")
    if found is None:
        sys.exit("grl_client: no source grl-melvano")
    return found


def options(skip=0, count=-1, flags=Grl.ResolutionFlags.FAST_ONLY):
    caps = None
    o = Grl.OperationOptions.new(caps)
    o.set_skip(skip)
    o.set_count(count)
    o.set_resolution_flags(flags)
    return o


def container(cid):
    media = Grl.Media.container_new()
    if cid != "-":
        media.set_id(cid)
    return media


def describe(media):
    return {"id": media.get_id(), "title": media.get_title(),
            "childcount": media.get_childcount() if media.is_container() else None}


def page(src, cid, skip, count):
    keys = [Grl.METADATA_KEY_TITLE, Grl.METADATA_KEY_CHILDCOUNT]
    return [describe(m) for m in src.browse_sync(container(cid), keys, options(int(skip), int(count)))]


def slow(src, track_id):
    keys = [Grl.METADATA_KEY_TITLE, Grl.METADATA_KEY_THUMBNAIL]
    browsed = src.browse_sync(container("-"), keys, options())
    media = Grl.Media.audio_new()
    media.set_id(track_id)
    media.set_source("grl-melvano")
    resolved = src.resolve_sync(media, [Grl.METADATA_KEY_THUMBNAIL], options(flags=Grl.ResolutionFlags.FULL))
    return {"slow_keys": [Grl.Registry.get_default().lookup_metadata_key_name(k) for k in src.slow_keys()],
            "browsed_thumbnails": [m.get_thumbnail() for m in browsed if m.get_thumbnail()],
            "thumbnail": resolved.get_thumbnail()}


def changed(src, group_id, new_file):
    loop = GLib.MainLoop()
    seen = []

    def on_change(_source, changes, change_type, location_unknown):
        seen.append({"type": int(change_type), "location_unknown": bool(location_unknown)})
        loop.quit()

    # The first tree must be there before the change, or the change is the first tree.
    src.browse_sync(container("-"), [Grl.METADATA_KEY_TITLE], options(0, 1))
    src.connect("content-changed", on_change)
    src.notify_change_start()
    os.rename(new_file, os.environ["GRL_MELVANO_LIBRARY"])
    GLib.timeout_add_seconds(PATIENCE_S, loop.quit)
    loop.run()
    titles = [m.get_title() for m in src.browse_sync(container("-"), [Grl.METADATA_KEY_TITLE], options())]
    return {"changed": seen, "titles": titles}


def cancel(src):
    loop = GLib.MainLoop()
    result = {}

    def answer(_source, _op, media, remaining, user_data, error=None):
        if error is not None:
            result["error"] = error.message
        result.setdefault("media", 0)
        if media is not None:
            result["media"] += 1
        if remaining == 0:
            loop.quit()

    op = src.browse(container("-"), [Grl.METADATA_KEY_TITLE], options(), answer, None)
    Grl.operation_cancel(op)
    GLib.timeout_add_seconds(PATIENCE_S, loop.quit)
    loop.run()
    return result


def main():
    command, args = sys.argv[1], sys.argv[2:]
    src = source()
    result = {"page": page, "slow": slow, "changed": changed, "cancel": cancel}[command](src, *args)
    print(json.dumps(result))


if __name__ == "__main__":
    main()
