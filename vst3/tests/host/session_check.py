#!/usr/bin/env python3
"""The instrument's program and parameter values in the plug-in state that
a saved session holds: prints 'program P' and 'param ID VALUE' lines."""
import base64, re, struct, sys

text = open(sys.argv[1], encoding='utf-8').read()
chunk = re.search(r'<vst3 [^>]*>.*?<chunk>([^<]*)</chunk>', text, re.S)
if not chunk:
    sys.exit('no plug-in state in ' + sys.argv[1])
data = base64.b64decode(chunk.group(1))
at = data.find(b'SAVQ')
if at < 0:
    sys.exit('no state blob in the plug-in state')
b = data[at:]
n = struct.unpack_from('<I', b, 12)[0]
pos = 16
for _ in range(n):
    pid, value = struct.unpack_from('<If', b, pos)
    print('param %d %.6f' % (pid, value))
    pos += 8
section = struct.unpack_from('<I', b, pos)[0]
pos += 4 + section + 4  # section, gain
m = struct.unpack_from('<I', b, pos)[0]
pos += 4 + 8 * m
print('program %d' % struct.unpack_from('<i', b, pos)[0])
