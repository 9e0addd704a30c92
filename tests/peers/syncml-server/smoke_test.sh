#!/usr/bin/env bash
# The starter brings up a server that answers a first SyncML message with a session address and
# an accepted login, and stop leaves none of its processes behind.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
state=$(mktemp -d)
port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
starter=("/usr/bin/python3" "$here/syncml_server.py")
trap '"${starter[@]}" stop "$state"; rm -rf "$state"' EXIT
url=$("${starter[@]}" start "$state" "$port" --peer smoke "SendalixContactManager:ana" ana secret --lifetime 120)
pids=$(cat "$state/pids")
reply=$(curl -s -m 20 -H 'Content-Type: application/vnd.syncml+xml' --data-binary @- "$url" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<SyncML xmlns="SYNCML:SYNCML1.1"><SyncHdr><VerDTD>1.1</VerDTD><VerProto>SyncML/1.1</VerProto><SessionID>1</SessionID><MsgID>1</MsgID><Target><LocURI>$url</LocURI></Target><Source><LocURI>SendalixContactManager:ana</LocURI></Source><Cred><Meta><Format xmlns="syncml:metinf">b64</Format><Type xmlns="syncml:metinf">syncml:auth-basic</Type></Meta><Data>YW5hOnNlY3JldA==</Data></Cred></SyncHdr><SyncBody><Alert><CmdID>1</CmdID><Data>201</Data><Item><Target><LocURI>contacts</LocURI></Target><Source><LocURI>./contacts</LocURI></Source><Meta><Anchor xmlns="syncml:metinf"><Next>1</Next></Anchor></Meta></Item></Alert><Final/></SyncBody></SyncML>
XML
)
grep -q "<RespURI>$url?sessionid=" <<<"$reply" || { echo "no session address in: $reply" >&2; exit 1; }
grep -q "<Cmd>SyncHdr</Cmd>.*<Data>212</Data>" <<<"$reply" || { echo "login not accepted: $reply" >&2; exit 1; }
"${starter[@]}" stop "$state"
for pid in $pids; do
  if kill -0 "$pid" 2>/dev/null; then echo "process $pid is still running" >&2; exit 1; fi
done
echo "syncml server: started, answered and stopped"
