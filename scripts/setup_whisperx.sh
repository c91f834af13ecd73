#!/usr/bin/env bash
# The transcript warning "the second transcriber isn't installed" points here.
# The second transcriber is a local recogniser runtime published only for
# another platform (its download list names an arm64 build), so on Linux this
# script installs nothing: it says what the warning means and what to do
# instead, and exits with status 1 so that no other script takes it for an
# installation.
set -euo pipefail

cat <<'TEXT'
There is no second transcriber to install on Linux: its runtime is published
only for another platform, and this build runs without it.

What that means: each job is transcribed by the cloud recogniser alone. Jobs
still run to the end; their transcript carries the warning "The second
transcriber didn't run", and word edges are protected by the cloud
transcription alone instead of by two transcriptions merged.

What you can do: nothing needs installing, and the warning can be left as it
is. Cuts that the sound does not allow cleanly are still made tight and
flagged for listening.
TEXT
exit 1
