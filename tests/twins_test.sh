#!/usr/bin/env bash
# scripts/twins on a small tree: it names a helper copied into two files of
# one half and a type defined twice in the neutral layer, and nothing else:
# not the two systems' sides of one declaration, not a declaration and its
# definition, not members, comments, tests or benchmarks.
#   twins_test.sh SOURCE_DIR
set -uo pipefail
source_dir="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
put() {
    mkdir -p "$scratch/$(dirname "$1")"
    cat >"$scratch/$1"
}

put platform/posix/holders.cpp <<'CPP'
namespace varnel::platform {
namespace {
bool isNumber(const char* text) { return *text >= '0'; }
} // namespace
int Walker::count() const { return 1; }
} // namespace varnel::platform
CPP
put platform/posix/exclusive_open.cpp <<'CPP'
#include "platform/file.hpp"
namespace varnel::platform {
namespace {
[[nodiscard]] static bool
isNumber(std::string_view text)
{
    return !text.empty();
}
// void commentedOut() { }
const char* brace = "{ void inString() { }";
} // namespace
int Walker::count() const { return 2; }
bool holdsFile(int descriptor) noexcept { return descriptor > 0; }
} // namespace varnel::platform
CPP
put platform/win32/holders.cpp <<'CPP'
namespace varnel::platform {
bool holdsFile(int descriptor) noexcept { return descriptor != 0; }
namespace {
bool isNumber(const wchar_t* text) { return *text != 0; }
}
}
CPP
put platform/file.hpp <<'CPP'
#pragma once
namespace varnel::platform {
[[nodiscard]] bool holdsFile(int descriptor) noexcept;
class Walker {
public:
    int count() const;
    struct Row {
        int value;
    };
};
}
CPP
put settings/table.cpp <<'CPP'
namespace {
struct Row {
    const char* name;
};
const Row rows[] = {{"a"}, {"b"}};
}
CPP
put pass/report.cpp <<'CPP'
namespace {
struct Row final : Base {
    int field = 0;
};
enum class Kind { one, two };
}
int main() { return 0; }
CPP
put settings/table_test.cpp <<<'namespace { enum class Kind { one }; bool isNumber() { return true; } }'
put tests/support/copy.cpp <<<'namespace { enum class Kind { one }; }'
put bench/copy.cpp <<<'namespace { enum class Kind { one }; } int main() { return 0; }'

out="$(python3 "$source_dir/scripts/twins" "$scratch")"
status=$?
expected="neutral: Row: pass/report.cpp settings/table.cpp
platform/posix: isNumber: platform/posix/exclusive_open.cpp platform/posix/holders.cpp"
[[ "$out" == "$expected" ]] || fail "twins listed:
$out"
[[ $status -eq 1 ]] || fail "twins found, but the status was $status"

rm "$scratch/pass/report.cpp" "$scratch/platform/posix/holders.cpp"
out="$(python3 "$source_dir/scripts/twins" "$scratch")"
status=$?
[[ -z "$out" && $status -eq 0 ]] || fail "a tree without twins gave status $status and: $out"
echo "twins in one half are listed; the two systems' sides, members and tests are not"
