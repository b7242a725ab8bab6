#!/usr/bin/env bash
# Makes a virtual environment (Debian's python3-venv) that sees the ksr
# package of the native build and the system's numpy and matplotlib:
#
#   tools/python_venv.sh [FOLDER]      (default build/venv)
#   . build/venv/bin/activate && python -c "import ksr; print(ksr.__version__)"
#
# Nothing is downloaded: the package stays in build/native/python, named by
# a .pth file, so a new build is seen at once.
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${1:-build/venv}
package=$PWD/build/native/python
if [ ! -f "$package/ksr/__init__.py" ]; then
  echo "python_venv: $package/ksr is missing: build the native preset first (cmake --build --preset native)" >&2
  exit 1
fi
/usr/bin/python3 -m venv --system-site-packages "$folder"
site=$("$folder/bin/python" -c 'import sysconfig; print(sysconfig.get_paths()["purelib"])')
echo "$package" >"$site/ksr_build.pth"
"$folder/bin/python" -c 'import ksr; print("python_venv: ksr", ksr.__version__, "in", ksr.__file__)'
