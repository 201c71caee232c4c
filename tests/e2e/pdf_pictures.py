"""Where each picture of a PDF is drawn: for every page its media box and
the box of every image it draws (the image's unit square through the
transformation in force, forms included), as JSON.

    /usr/bin/python3 pdf_pictures.py FILE.pdf

Reads the classic cross-reference layout LibreOffice writes: numbered
objects, content streams plain or Flate-compressed.
"""
import json
import re
import sys
import zlib

OBJ = re.compile(rb"(\d+)\s+(\d+)\s+obj\b(.*?)endobj", re.S)
REF = rb"(\d+)\s+\d+\s+R"


def objects(data):
    out = {}
    for m in OBJ.finditer(data):
        out[int(m.group(1))] = m.group(3)
    return out


def stream(body):
    m = re.search(rb"stream\r?\n", body)
    if not m:
        return b""
    raw = body[m.end():body.rfind(b"endstream")]
    if b"/FlateDecode" in body[:m.start()]:
        return zlib.decompressobj().decompress(raw)
    return raw


def dict_of(body, key):
    """The inline dictionary after /key, or the referenced object's."""
    m = re.search(rb"/" + key + rb"\s*(<<|" + REF + rb")", body)
    if not m:
        return None
    if m.group(1) == b"<<":
        depth, i = 0, m.start(1)
        while i < len(body):
            if body[i:i + 2] == b"<<":
                depth += 1
                i += 2
            elif body[i:i + 2] == b">>":
                depth -= 1
                i += 2
                if depth == 0:
                    return body[m.start(1):i]
            else:
                i += 1
        return None
    return ("ref", int(m.group(2)))


def resolve(objs, d):
    if isinstance(d, tuple):
        body = objs[d[1]]
        return body[:body.find(b"stream")] if b"stream" in body else body
    return d


def xobjects(objs, body):
    res = resolve(objs, dict_of(body, b"Resources"))
    if not res:
        return {}
    xo = resolve(objs, dict_of(res, b"XObject"))
    if not xo:
        return {}
    return {name.decode(): int(num) for name, num in re.findall(rb"/([^\s/<>\[\]]+)\s+(\d+)\s+\d+\s+R", xo)}


def mul(a, b):
    return [
        a[0] * b[0] + a[1] * b[2], a[0] * b[1] + a[1] * b[3],
        a[2] * b[0] + a[3] * b[2], a[2] * b[1] + a[3] * b[3],
        a[4] * b[0] + a[5] * b[2] + b[4], a[4] * b[1] + a[5] * b[3] + b[5],
    ]


TOKEN = re.compile(rb"\((?:\\.|[^\\)])*\)|<[0-9A-Fa-f\s]*>|/[^\s/<>\[\]()]+|-?\d*\.?\d+|[A-Za-z'\"*]+|\[|\]|<<|>>")


def point(ctm, x, y):
    return ctm[0] * x + ctm[2] * y + ctm[4], ctm[1] * x + ctm[3] * y + ctm[5]


def box_of(points):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return [min(xs), min(ys), max(xs), max(ys)]


def meet(a, b):
    if a is None:
        return b
    return [max(a[0], b[0]), max(a[1], b[1]), min(a[2], b[2]), min(a[3], b[3])]


def run(objs, content, names, ctm, images, depth=0, clip=None):
    """Draws a content stream: the graphics state (transformation and clip
    box, saved and restored), paths and their clipping, images and forms."""
    stack = []
    nums = []
    last_name = None
    path = []
    clipping = False
    for t in TOKEN.findall(content):
        if re.fullmatch(rb"-?\d*\.?\d+", t):
            nums.append(float(t))
            continue
        if t.startswith(b"/"):
            last_name = t[1:].decode()
            continue
        if t == b"q":
            stack.append((ctm, clip))
        elif t == b"Q":
            ctm, clip = stack.pop() if stack else (ctm, clip)
        elif t == b"cm" and len(nums) >= 6:
            ctm = mul(nums[-6:], ctm)
        elif t == b"re" and len(nums) >= 4:
            x, y, w, h = nums[-4:]
            path += [point(ctm, x, y), point(ctm, x + w, y), point(ctm, x, y + h), point(ctm, x + w, y + h)]
        elif t in (b"m", b"l") and len(nums) >= 2:
            path.append(point(ctm, *nums[-2:]))
        elif t in (b"c", b"v", b"y") and len(nums) >= 4:
            path += [point(ctm, nums[i], nums[i + 1]) for i in range(len(nums) - (len(nums) % 2) - 4, len(nums) - 1, 2)]
        elif t in (b"W", b"W*"):
            clipping = True
        elif t in (b"n", b"f", b"F", b"f*", b"S", b"s", b"B", b"B*", b"b", b"b*"):
            if clipping and path:
                clip = meet(clip, box_of(path))
            clipping = False
            path = []
        elif t == b"Do" and last_name in names:
            num = names[last_name]
            body = objs[num]
            head = body[:body.find(b"stream")]
            if b"/Image" in head:
                box = box_of([point(ctm, x, y) for x in (0, 1) for y in (0, 1)])
                seen = meet(clip, box)
                area = max(0.0, seen[2] - seen[0]) * max(0.0, seen[3] - seen[1])
                images.append({"object": num, "box": box, "visible": seen, "area": area,
                               "whole": (box[2] - box[0]) * (box[3] - box[1])})
            elif b"/Form" in head and depth < 8:
                m = re.search(rb"/Matrix\s*\[([^\]]*)\]", head)
                fm = [float(v) for v in m.group(1).split()] if m else [1, 0, 0, 1, 0, 0]
                run(objs, stream(body), xobjects(objs, head) or names, mul(fm, ctm), images, depth + 1, clip)
        if not re.fullmatch(rb"-?\d*\.?\d+", t):
            nums = []
    return images


def main():
    data = open(sys.argv[1], "rb").read()
    objs = objects(data)
    pages = []
    for num in sorted(objs):
        body = objs[num]
        if not re.search(rb"/Type\s*/Page\b", body):
            continue
        mb = re.search(rb"/MediaBox\s*\[([^\]]*)\]", body)
        media = [float(v) for v in mb.group(1).split()] if mb else None
        contents = re.search(rb"/Contents\s*(\[[^\]]*\]|" + REF + rb")", body)
        refs = [int(r) for r in re.findall(rb"(\d+)\s+\d+\s+R", contents.group(1))] if contents else []
        content = b"\n".join(stream(objs[r]) for r in refs)
        images = run(objs, content, xobjects(objs, body), [1, 0, 0, 1, 0, 0], [])
        pages.append({"media": media, "images": images})
    print(json.dumps({"pages": pages}))


main()
