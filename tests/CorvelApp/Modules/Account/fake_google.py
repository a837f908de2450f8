#!/usr/bin/env python3
"""A stand-in for Google's OAuth service on 127.0.0.1, for the sign-in tests.

It serves the consent page, the token endpoint (checking the PKCE S256
challenge against the verifier, the redirect address and the client), the
OpenID user information and the revocation endpoint. The consent page behaves
as --mode says:

  approve   redirects back with a code at once
  deny      redirects back with error=access_denied
  form      shows a consent form that the page's script submits, as a user would
  wrong     approves, but remembers another challenge, so the verifier fails
  foreign   first loads a redirect with a forged state in a frame, then the real one
  hold      waits until /_release, then goes back with a code

It prints "PORT <n>" once listening, then one line per event the tests wait
for: "CONSENT", "FOREIGN SENT", "GOING", "TOKEN <grant>", "TOKEN REFUSED <why>",
"USERINFO", "REVOKED <token>".
"""
import argparse
import base64
import hashlib
import html
import json
import secrets
import sys
import threading
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

CLIENT = "test-client.apps"
codes = {}          # code -> (challenge, redirect_uri)
tokens = set()      # access tokens handed out
released = threading.Event()
mode = "approve"


def say(line):
    print(line, flush=True)


def s256(verifier):
    digest = hashlib.sha256(verifier.encode()).digest()
    return base64.urlsafe_b64encode(digest).rstrip(b"=").decode()


def back(redirect, **items):
    return redirect + "?" + urllib.parse.urlencode(items)


class Handler(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def reply(self, status, body=b"", kind="application/json", headers=()):
        if isinstance(body, str):
            body = body.encode()
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def page(self, body):
        self.reply(200, "<!doctype html><html><body>" + body + "</body></html>", "text/html; charset=utf-8")

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(url.query))
        if url.path == "/o/oauth2/v2/auth":
            return self.consent(query)
        if url.path == "/approve":
            return self.reply(302, headers=[("Location", back(query["redirect"], code=query["code"],
                                                              state=query["state"]))])
        if url.path == "/_release":
            released.set()
            return self.reply(200, "{}")
        if url.path == "/_released":
            return self.reply(200, json.dumps({"released": released.is_set()}))
        if url.path == "/_foreign_sent":
            say("FOREIGN SENT")
            return self.reply(200, "{}")
        if url.path == "/_going":
            say("GOING")
            return self.reply(200, "{}")
        if url.path == "/v1/userinfo":
            token = self.headers.get("Authorization", "").removeprefix("Bearer ")
            if token not in tokens:
                return self.reply(401, '{"error":"invalid_token"}')
            say("USERINFO")
            return self.reply(200, json.dumps({"sub": "1234", "email": "ada@example.com", "name": "Ada Lovelace",
                                               "picture": "https://example.com/ada.png"}))
        self.reply(404, '{"error":"not_found"}')

    def consent(self, q):
        problems = []
        if q.get("client_id") != CLIENT:
            problems.append("client_id")
        if q.get("response_type") != "code":
            problems.append("response_type")
        if q.get("code_challenge_method") != "S256" or len(q.get("code_challenge", "")) != 43:
            problems.append("challenge")
        redirect = q.get("redirect_uri", "")
        parts = urllib.parse.urlsplit(redirect)
        if parts.scheme != "http" or parts.hostname != "127.0.0.1" or parts.path != "/callback":
            problems.append("redirect_uri")
        if not q.get("state") or not q.get("scope", "").startswith("openid email profile"):
            problems.append("state or scope")
        if problems:
            return self.reply(400, "bad consent request: " + ", ".join(problems), "text/plain")
        say("CONSENT " + q["scope"])
        code = "4/" + secrets.token_urlsafe(12)
        challenge = q["code_challenge"] if mode != "wrong" else s256("a verifier the app never made" + "x" * 20)
        codes[code] = (challenge, redirect)
        state = q["state"]
        real = back(redirect, code=code, state=state)
        if mode in ("approve", "wrong"):
            return self.reply(302, headers=[("Location", real)])
        if mode == "deny":
            return self.reply(302, headers=[("Location", back(redirect, error="access_denied", state=state))])
        if mode == "form":
            return self.page(
                '<form action="/approve" method="get">'
                '<input type="hidden" name="redirect" value="%s">'
                '<input type="hidden" name="code" value="%s">'
                '<input type="hidden" name="state" value="%s">'
                '<button id="allow">Allow</button></form>'
                "<script>document.getElementById('allow').click()</script>"
                % (html.escape(redirect), html.escape(code), html.escape(state)))
        if mode == "foreign":
            forged = back(redirect, code="4/forged", state="not-" + state)
            return self.page(
                '<iframe src="%s" onload="fetch(\'/_foreign_sent\').then(function(){location.href=%s})">'
                "</iframe>" % (html.escape(forged), html.escape(json.dumps(real))))
        if mode == "hold":
            return self.page(
                "<p>Waiting</p><script>"
                "function poll(){fetch('/_released').then(function(r){return r.json()}).then(function(j){"
                "if(j.released){fetch('/_going').then(function(){location.href=%s})}"
                "else{setTimeout(poll,100)}})}poll()</script>" % json.dumps(real).replace("</", "<\\/"))
        self.reply(500, "unknown mode", "text/plain")

    def do_POST(self):
        url = urllib.parse.urlsplit(self.path)
        length = int(self.headers.get("Content-Length", "0"))
        form = dict(urllib.parse.parse_qsl(self.rfile.read(length).decode()))
        if url.path == "/token":
            return self.token(form)
        if url.path == "/revoke":
            say("REVOKED " + form.get("token", ""))
            return self.reply(200, "{}")
        self.reply(404, '{"error":"not_found"}')

    def token(self, form):
        grant = form.get("grant_type")
        if form.get("client_id") != CLIENT:
            say("TOKEN REFUSED client")
            return self.reply(401, '{"error":"invalid_client"}')
        if grant == "authorization_code":
            entry = codes.pop(form.get("code", ""), None)
            verifier = form.get("code_verifier", "")
            if entry is None:
                say("TOKEN REFUSED code")
                return self.reply(400, '{"error":"invalid_grant"}')
            challenge, redirect = entry
            if not 43 <= len(verifier) <= 128 or s256(verifier) != challenge:
                say("TOKEN REFUSED verifier")
                return self.reply(400, '{"error":"invalid_grant"}')
            if form.get("redirect_uri") != redirect:
                say("TOKEN REFUSED redirect_uri")
                return self.reply(400, '{"error":"redirect_uri_mismatch"}')
            access = "ya29." + secrets.token_urlsafe(16)
            tokens.add(access)
            say("TOKEN authorization_code")
            return self.reply(200, json.dumps({"access_token": access, "expires_in": 3599,
                                               "refresh_token": "1//" + secrets.token_urlsafe(16),
                                               "scope": "openid https://www.googleapis.com/auth/userinfo.email",
                                               "token_type": "Bearer"}))
        if grant == "refresh_token":
            access = "ya29." + secrets.token_urlsafe(16)
            tokens.add(access)
            say("TOKEN refresh_token")
            return self.reply(200, json.dumps({"access_token": access, "expires_in": 3599}))
        self.reply(400, '{"error":"unsupported_grant_type"}')


def main():
    global mode
    parser = argparse.ArgumentParser()
    parser.add_argument("--mode", default="approve")
    mode = parser.parse_args().mode
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    say("PORT %d" % server.server_address[1])
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
