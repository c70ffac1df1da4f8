#!/usr/bin/env bash
# Starts tabledoc in its demo work area.
set -euo pipefail
exec "$1"
