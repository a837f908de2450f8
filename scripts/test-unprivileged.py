#!/usr/bin/env python3
"""Runs again, as the unprivileged user "nobody", the tests that skipped
themselves because they ran as root.

    scripts/test-unprivileged.py <build folder> <report folder>

Permission checks do not bind root, so tests of unreadable documents, folders
that cannot be written and the like skip themselves under root, which is how
CI runs. The test command runs ctest with GTEST_OUTPUT pointing at <report
folder>, so every GoogleTest executable leaves an XML report with each skip's
message in it.

Which tests: every test case whose report shows it skipped with a message that
names root or the superuser (the words "root" or "superuser", in any case).
New tests that skip under root the same way are picked up without a list.

Each such test runs again in its own executable with --gtest_filter, with the
environment ctest gives it, as "nobody" with HOME, TMPDIR and the XDG folders
in a private folder of its own. This fails when any of them fails, skips again
or does not run. Not running as root, there is nothing to do: the tests already
ran unskipped.
"""

import json
import os
import pwd
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from pathlib import Path

ROOT_SKIP = re.compile(r"\b(root|superuser)\b", re.IGNORECASE)


def root_skips(reports: Path) -> dict[str, list[str]]:
    """Report name (the executable's, perhaps with "_N") -> skipped test names."""
    found: dict[str, list[str]] = {}
    for report in sorted(reports.glob("*.xml")):
        try:
            tree = ET.parse(report)
        except ET.ParseError as error:
            print(f"unreadable test report {report}: {error}", file=sys.stderr)
            continue
        for case in tree.iter("testcase"):
            skipped = case.find("skipped")
            if skipped is None:
                continue
            text = (skipped.get("message") or "") + "\n" + (skipped.text or "")
            if ROOT_SKIP.search(text):
                name = f"{case.get('classname')}.{case.get('name')}"
                found.setdefault(report.stem, []).append(name)
    return found


def ctest_tests(build: Path) -> dict[str, dict]:
    """Executable name -> its ctest command, environment and working folder."""
    listing = subprocess.run(["ctest", "--test-dir", str(build), "--show-only=json-v1"],
                             check=True, capture_output=True, text=True).stdout
    tests: dict[str, dict] = {}
    for test in json.loads(listing).get("tests", []):
        command = test.get("command") or []
        if not command:
            continue
        props = {p["name"]: p["value"] for p in test.get("properties", [])}
        tests.setdefault(Path(command[0]).name, {
            "command": command,
            "environment": props.get("ENVIRONMENT", []),
            "cwd": props.get("WORKING_DIRECTORY", str(Path(command[0]).parent)),
        })
    return tests


def executable_for(report_name: str, tests: dict[str, dict]):
    if report_name in tests:
        return tests[report_name]
    # gtest names a second report of the same executable "<name>_1".
    base = re.sub(r"_\d+$", "", report_name)
    return tests.get(base)


def private_folder(user: pwd.struct_passwd) -> Path:
    folder = Path(tempfile.mkdtemp(prefix="unprivileged-tests-"))
    for sub in ("home", "tmp", "run", "config", "data", "cache"):
        (folder / sub).mkdir()
    for path in [folder, *folder.iterdir()]:
        os.chown(path, user.pw_uid, user.pw_gid)
        path.chmod(0o700)
    return folder


def run_as(user: pwd.struct_passwd, test: dict, names: list[str], folder: Path) -> tuple[int, Path]:
    env = {key: os.environ[key] for key in ("PATH", "LANG", "LC_ALL", "TZ") if key in os.environ}
    env.update({
        "HOME": str(folder / "home"), "USER": user.pw_name, "LOGNAME": user.pw_name,
        "TMPDIR": str(folder / "tmp"), "CORVEL_TEST_TMP": str(folder / "tmp"),
        "XDG_RUNTIME_DIR": str(folder / "run"), "XDG_CONFIG_HOME": str(folder / "config"),
        "XDG_DATA_HOME": str(folder / "data"), "XDG_CACHE_HOME": str(folder / "cache"),
    })
    for item in test["environment"]:
        key, _, value = item.partition("=")
        env[key] = value
    report = folder / "tmp" / f"report-{len(list((folder / 'tmp').glob('report-*')))}.xml"
    command = [*test["command"], f"--gtest_filter={':'.join(names)}", f"--gtest_output=xml:{report}"]
    command = [c for c in command if c != "--gtest_brief=1"]
    try:
        result = subprocess.run(command, env=env, cwd=test["cwd"], user=user.pw_uid, group=user.pw_gid,
                                extra_groups=[], timeout=600)
    except PermissionError:
        # The build folder is out of the user's reach: run a copy of the executable from its own folder.
        copy = folder / "tmp" / Path(command[0]).name
        shutil.copy2(command[0], copy)
        os.chown(copy, user.pw_uid, user.pw_gid)
        result = subprocess.run([str(copy), *command[1:]], env=env, cwd=folder / "tmp", user=user.pw_uid,
                                group=user.pw_gid, extra_groups=[], timeout=600)
    return result.returncode, report


def outcomes(report: Path) -> dict[str, str]:
    if not report.exists():
        return {}
    result = {}
    for case in ET.parse(report).iter("testcase"):
        name = f"{case.get('classname')}.{case.get('name')}"
        if case.find("failure") is not None:
            result[name] = "failed"
        elif case.find("skipped") is not None or case.get("result") == "skipped":
            result[name] = "skipped again"
        elif case.get("status") == "run":
            result[name] = "passed"
    return result


def main() -> int:
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    build, reports = Path(sys.argv[1]).resolve(), Path(sys.argv[2]).resolve()
    if os.geteuid() != 0:
        print("unprivileged tests: not running as root, so the permission tests already ran unskipped")
        return 0
    skips = root_skips(reports)
    if not skips:
        print(f"unprivileged tests: no test skipped itself for running as root (reports in {reports})")
        return 0
    user = pwd.getpwnam("nobody")
    tests = ctest_tests(build)
    folder = private_folder(user)
    passed, failed = 0, 0
    try:
        for report_name, names in sorted(skips.items()):
            test = executable_for(report_name, tests)
            if test is None:
                print(f"unprivileged tests: no ctest command runs {report_name} ({', '.join(names)})")
                failed += len(names)
                continue
            print(f"unprivileged tests: {Path(test['command'][0]).name} as {user.pw_name}: {', '.join(names)}",
                  flush=True)
            code, report = run_as(user, test, names, folder)
            seen = outcomes(report)
            for name in names:
                outcome = seen.get(name, "did not run")
                if outcome == "passed":
                    passed += 1
                else:
                    failed += 1
                    print(f"unprivileged tests: {name} {outcome}")
            if code != 0 and all(seen.get(name) == "passed" for name in names):
                failed += 1
                print(f"unprivileged tests: {report_name} exited with {code}")
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print(f"unprivileged tests: {passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
