"""Checks a message that a real mail server stored in a Maildir.

    check_delivered_mail.py MAILDIR BCC ATTACHMENT...

The one stored message must parse as MIME: a multipart/mixed message whose
first part is the text and whose further parts are Base64 attachments with
the given files' names and exactly their bytes; the BCC address may appear
only in the envelope header the server adds ("X-RcptTo"), in no other header
and nowhere in the text. Prints what is wrong and exits 1, else exits 0.
"""
import email
import email.policy
import os
import sys


def main():
    maildir, bcc, attachments = sys.argv[1], sys.argv[2], sys.argv[3:]
    stored = sorted(os.listdir(os.path.join(maildir, "new")))
    if len(stored) != 1:
        return "expected one stored message, found %d" % len(stored)
    with open(os.path.join(maildir, "new", stored[0]), "rb") as handle:
        raw = handle.read()
    message = email.message_from_bytes(raw, policy=email.policy.compat32)
    if message.defects:
        return "message defects: %r" % message.defects
    if not message.is_multipart() or message.get_content_type() != "multipart/mixed":
        return "not multipart/mixed: %s" % message.get_content_type()
    if message.get_boundary() != "Kestrelvane_MIME_Multipart_Delimiter":
        return "boundary %r" % message.get_boundary()
    if bcc not in message.get("X-RcptTo", ""):
        return "the BCC address is missing from the envelope: %r" % message.get("X-RcptTo")
    for name, value in message.items():
        if name.lower() != "x-rcptto" and bcc in value:
            return "the BCC address is in the header %s" % name
    parts = message.get_payload()
    if len(parts) != 1 + len(attachments):
        return "expected %d parts, found %d" % (1 + len(attachments), len(parts))
    text = parts[0]
    if text.get_content_type() != "text/plain" or "Hello from the thread" not in text.get_payload():
        return "text part: %r" % text.as_string()
    if bcc.encode() in raw.split(b"\n\n", 1)[1]:
        return "the BCC address is in the text"
    for part, path in zip(parts[1:], attachments):
        if part.get_filename() != os.path.basename(path):
            return "attachment name %r, expected %r" % (part.get_filename(), os.path.basename(path))
        if part.get("Content-Transfer-Encoding") != "base64":
            return "attachment %s is not Base64" % path
        with open(path, "rb") as handle:
            if part.get_payload(decode=True) != handle.read():
                return "attachment %s does not decode to its bytes" % path
    return None


if __name__ == "__main__":
    problem = main()
    if problem:
        print(problem)
        sys.exit(1)
