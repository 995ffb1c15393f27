#!/usr/bin/env bash
# Builds what the program needs (nothing of the tests and benchmarks, which
# scripts/test.sh builds) and starts it on the data folder ./data.
set -euo pipefail

cd "$(dirname "$0")/.."
scripts/setup.sh fixed-assets
exec build/src/app/fixed-assets --data ./data "$@"
