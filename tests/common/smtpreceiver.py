#!/usr/bin/python3
# A local SMTP receiver for tests: accepts AUTH of one account over plain
# text (any other log-in is refused with 535), and writes each message as
# <n>.json (envelope, headers, text and attachments) into a folder. Runs
# until its standard input closes.
#   smtpreceiver.py FOLDER PORT USER PASSWORD
import json, os, sys, email
from email import policy
from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

folder, port, user, password = sys.argv[1], int(sys.argv[2]), sys.argv[3].encode(), sys.argv[4].encode()

class Handler:
    async def handle_DATA(self, server, session, envelope):
        msg = email.message_from_bytes(envelope.original_content, policy=policy.default)
        body = msg.get_body(preferencelist=("plain",))
        html = msg.get_body(preferencelist=("html",))
        attachments = []
        for part in msg.iter_attachments():
            name = part.get_filename()
            data = part.get_payload(decode=True)
            path = os.path.join(folder, "attachment-" + str(len(os.listdir(folder))) + "-" + os.path.basename(name))
            with open(path, "wb") as f:
                f.write(data)
            disposition = [v for k, v in part.raw_items() if k.lower() == "content-disposition"]
            attachments.append({"filename": name, "path": path, "size": len(data),
                                "disposition": disposition[0] if disposition else ""})
        record = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "login": session.login_data.decode() if isinstance(session.login_data, bytes) else str(session.login_data),
            "from": str(msg["From"]),
            "to": str(msg["To"]),
            "subject": str(msg["Subject"]),
            "text": body.get_content() if body else "",
            "html": html.get_content() if html else "",
            "attachments": attachments,
        }
        n = len([f for f in os.listdir(folder) if f.endswith(".json")])
        tmp = os.path.join(folder, "%d.tmp" % n)
        with open(tmp, "w") as f:
            json.dump(record, f)
        os.rename(tmp, os.path.join(folder, "%d.json" % n))
        return "250 OK"

def authenticate(server, session, envelope, mechanism, auth_data):
    ok = isinstance(auth_data, LoginPassword) and auth_data.login == user and auth_data.password == password
    if not ok:
        # Not handled here: the server answers "535 5.7.8 Authentication
        # credentials invalid", as a real one does, instead of staying silent.
        return AuthResult(success=False, handled=False)
    return AuthResult(success=True, auth_data=auth_data.login)

controller = Controller(Handler(), hostname="127.0.0.1", port=port, authenticator=authenticate,
                        auth_require_tls=False)
controller.start()
print("ready", flush=True)
sys.stdin.read()
controller.stop()
