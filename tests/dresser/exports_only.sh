#!/bin/sh
# Passes when the library's dynamic symbol table defines exactly the four exports.
got=$(nm -D --defined-only "$1" | awk '{print $3}' | sort | tr '\n' ' ')
want="tlvhouse_api tlvhouse_cmd tlvhouse_report tlvhouse_setup "
[ "$got" = "$want" ] && exit 0
echo "exported: $got"
exit 1
