# Writes doc.txt in the current folder: a document of 479 lines of 255 characters in
# the quoted form KELU writes, the largest a user can type.
lines = []
for n in range(479):
    text = "".join(chr(33 + (n * 7 + i) % 94) for i in range(255)).replace('"', "'")
    lines.append('"' + text + '"\r\n')
open("doc.txt", "w", newline="").write("".join(lines))
