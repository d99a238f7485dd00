"""What the tests of the Python module share: the test data and vorn-cli fit run on it.

ctest gives the module's folder in PYTHONPATH, vorn-cli in VORN_CLI and the analysis tests' data
in VORN_TEST_DATA.
"""

import json
import os
import subprocess

CLI = os.environ["VORN_CLI"]
DATA = os.environ["VORN_TEST_DATA"]

# The command line reads numbers with its locale's decimal separator: the C locale's point.
_CLI_ENVIRONMENT = {**os.environ, "LC_ALL": "C.UTF-8"}


def data(name):
    return os.path.join(DATA, name)


def run_cli(*arguments):
    return subprocess.run([CLI, *arguments], stdin=subprocess.DEVNULL, capture_output=True,
                          env=_CLI_ENVIRONMENT, check=False)


def cli_json(*arguments):
    """The JSON report of vorn-cli fit ARGUMENTS --format json."""
    run = run_cli("fit", *arguments, "--format", "json")
    if run.returncode != 0:
        raise AssertionError(f"vorn-cli fit {' '.join(arguments)}: {run.stderr.decode()}")
    return json.loads(run.stdout)


def cli_components(*arguments):
    """The columns of vorn-cli fit ARGUMENTS --components -, by their headings."""
    run = run_cli("fit", *arguments, "--components", "-")
    if run.returncode != 0:
        raise AssertionError(run.stderr.decode())
    lines = run.stdout.decode().splitlines()
    headings = lines[0].split(",")
    rows = [[float(field) for field in line.split(",")] for line in lines[1:]]
    return {heading: [row[i] for row in rows] for i, heading in enumerate(headings)}


def cli_error(*arguments):
    """The message with which vorn-cli fit ARGUMENTS refuses or fails, and its exit status."""
    run = run_cli("fit", *arguments)
    if run.returncode == 0:
        raise AssertionError(f"vorn-cli fit {' '.join(arguments)} succeeded")
    first_line = run.stderr.decode().splitlines()[0]
    return first_line.removeprefix("vorn-cli fit: "), run.returncode
