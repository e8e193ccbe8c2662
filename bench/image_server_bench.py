"""Requests per second of an image through the image-server module's action
against the same bytes as a static file, in one private Apache with mod_oxa
and in one run: the counter's digit image "odometerDigit7" from the built
data file, served as "ImageServer.oxamodule?name=odometerDigit7" and as
"digit.gif". Runs wrk against each in turn and writes the rates and their
ratio.

    python3 image_server_bench.py MOD_OXA IMAGE_MODULE DATA_FILE REPORT [--duration S] [--connections N]
"""

import argparse
import os
import re
import sys

from apache_bench import requests_per_second as rate, write_report  # also puts the e2e harness on the path
from oxa_e2e import OXAServer

IMAGE = "odometerDigit7"


def image_bytes(data_file, name):
    with open(data_file, "rb") as data:
        text = data.read().decode("latin-1")
    digits = re.search(f'<IMAGE name="{name}">(.*?)</IMAGE>', text, re.S).group(1)
    return bytes.fromhex(re.sub(r"\s", "", digits))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mod_oxa")
    parser.add_argument("module")
    parser.add_argument("data_file")
    parser.add_argument("report")
    parser.add_argument("--duration", type=int, default=5)
    parser.add_argument("--connections", type=int, default=8)
    options = parser.parse_args()
    os.environ["OXA_E2E_MOD_OXA"] = os.path.abspath(options.mod_oxa)
    image = image_bytes(options.data_file, IMAGE)
    with OXAServer(pages={"digit.gif": image}, modules=[os.path.abspath(options.module),
                                                        os.path.abspath(options.data_file)],
                   servers=8, extra_config="EnableMMAP Off\n") as server:
        base = f"http://127.0.0.1:{server.port}/"
        targets = {"static digit.gif": "digit.gif", "action": f"ImageServer.oxamodule?name={IMAGE}"}
        for path in targets.values():
            answer = server.request("GET", "/" + path)
            if answer.status != 200 or answer.body != image:
                raise RuntimeError(f"{path}: {answer}")
            rate(base + path, 1, options.connections)  # warm-up: children, caches
        rates = {name: rate(base + path, options.duration, options.connections) for name, path in targets.items()}
    lines = [f"{name:20s} {value:10.1f} requests/s" for name, value in rates.items()]
    lines.append(f"image through the action / static file: {rates['action'] / rates['static digit.gif']:.3f}")
    write_report(options.report, lines)
    return 0


if __name__ == "__main__":
    sys.exit(main())
