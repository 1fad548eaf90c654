#!/usr/bin/env bash
# Both Task Scheduler files are valid against the schema's part they use
# (task_scheduler_schema.xsd), as Task Scheduler reads them: UTF-16, the
# triggers' common elements in their declared order. The schema itself
# refuses a trigger whose Enabled stands after StartBoundary.
#   windows_tasks_test.sh SOURCE_DIR
set -uo pipefail
source_dir="$1"
schema="$source_dir/tests/task_scheduler_schema.xsd"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

for task in varnel-task.xml varnel-server-task.xml; do
    iconv -f UTF-8 -t UTF-16 "$source_dir/examples/windows/$task" >"$scratch/$task"
    xmllint --noout --schema "$schema" "$scratch/$task" 2>"$scratch/errors" ||
        fail "$task: $(cat "$scratch/errors")"
    # Enabled moved behind StartBoundary, where it stood before, is refused.
    sed -n '/<Triggers>/,/<\/Triggers>/p' "$source_dir/examples/windows/$task" | grep -q '<Enabled>' ||
        fail "$task: its trigger says nothing of Enabled"
    perl -0pe 's{(\n\s*<Enabled>true</Enabled>)(\n\s*<StartBoundary>[^<]*</StartBoundary>)}{$2$1}' \
        "$source_dir/examples/windows/$task" | iconv -f UTF-8 -t UTF-16 >"$scratch/misordered.xml"
    cmp -s "$scratch/misordered.xml" "$scratch/$task" && fail "$task: the misordered copy is the same"
    xmllint --noout --schema "$schema" "$scratch/misordered.xml" 2>/dev/null &&
        fail "$task: the schema takes a trigger with Enabled after StartBoundary"
done

if ((failures > 0)); then
    exit 1
fi
echo "both task files follow the Task Scheduler schema"
