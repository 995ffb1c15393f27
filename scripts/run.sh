#!/usr/bin/env bash
# Builds what is missing and starts the program on the data folder ./data.
set -euo pipefail

cd "$(dirname "$0")/.."
scripts/setup.sh
exec build/src/app/fixed-assets --data ./data "$@"
