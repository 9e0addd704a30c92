"""Parses a received message with Python's own mail parser and prints what the tests compare."""
import email
import hashlib
import json
import sys
from email import policy

with open(sys.argv[1], "rb") as f:
    message = email.message_from_bytes(f.read(), policy=policy.default)

result = {
    "defects": [],
    "subject": str(message["subject"]),
    "from": str(message["from"]),
    "to": [[a.display_name, a.addr_spec] for a in message["to"].addresses],
    "headers": sorted(set(k.lower() for k in message.keys())),
    "type": message.get_content_type(),
    "body": None,
    "attachments": [],
}
for part in message.walk():
    result["defects"] += [type(d).__name__ for d in part.defects]
    if part.is_multipart():
        continue
    if part.get_content_disposition() == "attachment":
        data = part.get_payload(decode=True)
        result["attachments"].append({
            "filename": part.get_filename(),
            "type": part.get_content_type(),
            "sha256": hashlib.sha256(data).hexdigest(),
        })
    elif part.get_content_type() == "text/plain":
        result["body"] = part.get_content()
print(json.dumps(result))
