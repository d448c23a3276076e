#!/usr/bin/env bash
# Seed corpora of the fuzz targets, made from a generated tiny tree.
#   make_seeds.sh SOLVANE_TOOL FONT_CACHE OUTDIR
# The tree is generated once into OUTDIR/tree; each target gets OUTDIR/<target>/<seed> files.
# A seed of several files joins them with the marker of fuzz_support.h ("\n#FILE#\n"); a
# missing file stands as an empty part. Large files are cut to their first bytes (LIMIT), so
# that the slow targets still run many inputs a second.
set -euo pipefail
tool=$(realpath "$1")
fonts=$2
out=$3
tree=$out/tree
if [ ! -f "$tree/syspath.def" ]; then
  rm -rf "$tree"
  "$tool" mkdata "$tree" --preset tiny --font-cache "$fonts" --threads 2 >/dev/null
fi
# A mesh with content (the tiny tree fills four central ones).
lin=$(find "$tree/map" -name Sin1Lin.lin -size +1k | sort | head -n 1)
mesh=$(basename "$(dirname "$lin")")

# Seeds are made afresh every time; the tree stays.
find "$out" -mindepth 1 -maxdepth 1 ! -name tree -exec rm -rf {} +

LIMIT=${LIMIT:-65536}
# seed TARGET NAME FILE... (a FILE of "-" is an empty part, FILE:N takes the first N bytes)
seed() {
  local target=$1 name=$2
  shift 2
  mkdir -p "$out/$target"
  local dest="$out/$target/$name" first=1
  : >"$dest"
  for f in "$@"; do
    [ $first -eq 1 ] || printf '\n#FILE#\n' >>"$dest"
    first=0
    local limit=$LIMIT path=$f
    if [[ $f == *:* ]]; then limit=${f##*:}; path=${f%:*}; fi
    if [ "$path" != "-" ] && [ -f "$path" ]; then head -c "$limit" "$path" >>"$dest"; fi
  done
}

m=$tree/map/$mesh
u=$tree/usrmap
d=$tree/def
seed layer_files lines "$m/Sin1Lin.sum" "$m/Sin1Lin.afg" "$m/Sin1Lin.lin:16384" "$m/Sin1Lin.lfp:2048"
seed layer_files points "$m/Sin1Pnt.sum" "$m/Sin1Pnt.afg" - - "$m/Sin1Pnt.pnt:8192"
seed layer_files texts "$m/Sin1Tfg.sum" "$m/Sin1Tfg.afg" - - - "$m/Sin1Tfg.tfg:8192"
seed layer_files keys "$u/cg1srf.sum" "$u/cg1srf.afg" "$u/cg1srf.lin" "$u/cg1srf.lfp" - - "$u/cg1srf.dbr"
# The mesh drawing: the four DM layers of one mesh, cut short so that many inputs run a second.
seed mesh_drawing mesh "$m/Sin1Lin.sum" "$m/Sin1Lin.afg:256" "$m/Sin1Lin.lin:6000" "$m/Sin1Lin.lfp:1024" \
  "$m/Sin1Srf.sum" "$m/Sin1Srf.afg:256" "$m/Sin1Srf.lin:6000" "$m/Sin1Srf.lfp:1024" \
  "$m/Sin1Pnt.sum" "$m/Sin1Pnt.afg:64" "$m/Sin1Pnt.pnt:2048" "$m/Sin1Tfg.sum" "$m/Sin1Tfg.afg:32" "$m/Sin1Tfg.tfg:3072"
w=$tree/map/wholemap
seed whole_area wards "$w/kutown.sum" "$w/kutown.lin:32768" "$w/kutown.lfp:4096" "$w/kuname.sum" "$w/kuname.txt"
for target in user_layers category_layers; do
  seed $target surfaces "$u/cg1srf.sum" "$u/cg1srf.afg" "$u/cg1srf.lin" "$u/cg1srf.lfp" - - "$u/cg1srf.dbr"
  seed $target points "$m/Sin1Pnt.sum" "$m/Sin1Pnt.afg:40" - - "$m/Sin1Pnt.pnt:1280"
done
seed purge surfaces "$u/cg1srf.sum" "$u/cg1srf.afg" "$u/cg1srf.lin" "$u/cg1srf.lfp" "$u/cg1srf.dbr"
seed purge all "$u/cg1srf.sum" "$u/cg1srf.afg" "$u/cg1srf.lin" "$u/cg1srf.lfp" - - \
  "$m/Sin1Pnt.sum" "$m/Sin1Pnt.afg" "$m/Sin1Pnt.pnt" "$m/Sin1Tfg.sum" "$m/Sin1Tfg.afg" "$m/Sin1Tfg.tfg"
mkdir -p "$out/import"
{ printf '\000'; cat "$u/userfile.dat"; } >"$out/import/userfile"
{ printf '\001'; cat "$u/catgfile.dat"; } >"$out/import/catgfile"
seed category_definitions tree "$u/category.def"
seed category_attributes tree "$u/usrDB1.csv" -
"$tool" study --data "$tree" --export "$out/study.json" >/dev/null
seed study_json tree "$out/study.json"
# Importing the study back saves it as the two binary files of the tree.
"$tool" study --data "$tree" --import "$out/study.json" >/dev/null
rm -f "$out/study.json"
seed shadow_files tree "$u/shadedef.bin" "$u/shadefig.bin"
seed legend_source tree "$tree/hanrei.dat"
# Starting the engine compiles the legend into "hanrei.bin".
(cd "$tree" && "$tool" info >/dev/null)
seed legend_compiled tree "$tree/hanrei.bin"
seed layer_state zeros /dev/null
head -c 20000 /dev/zero >"$out/layer_state/zeros"
# A special region is one line record: the first one of a user layer.
points=$(od -An -t d2 -j 8 -N 2 "$u/cg1srf.lin" | tr -d ' ')
seed special_region record "$u/cg1srf.lin:$((12 + 16 * points))"
seed path_file tree "$tree/syspath.def"
seed options tree "$tree/opt.dat"
seed table_names tree "$d/hcname.tab"
seed table_styles tree "$d/defcode.tab"
seed table_colours tree "$d/color23.tab"
seed table_patterns tree "$d/pattern.tab"
seed catalog tree "$tree/map/areadef" "$tree/map/meshdef" "$tree/map/mosaic" "$tree/map/zmosaic"
# The fonts: the whole index with the first strokes, and a two-character text.
seed kanji_font tree "$tree/font/kanji/kstidx.bin" "$tree/font/kanji/kstrok.bin:32768" "$u/userfile.dat:0"
printf '\202\240\202\242' >>"$out/kanji_font/tree"
seed kol_font tree "$tree/font/kol/kolidx.bin" "$tree/font/kol/kol.bin:32768" -
printf '\202\240\202\242' >>"$out/kol_font/tree"
seed markers tree "$d/dmhcode.bin" "$d/dmstidx.bin" "$d/dmstrok.bin"
seed user_symbols tree "$d/Usymbol.idx" "$d/Usymbol.bin"
seed search_lists tree "$d/Name23k.dat" "$d/Nametoka.dat" "$d/choname.01" "$d/choname.201"
mkdir -p "$out/command_line"
printf 'render\n--centre\n-35363.476,-5994.469\n--scale\n2500\n--angle\n30\n-o\nx.png\n' >"$out/command_line/render"
printf 'sun\n--lat\n35.68\n--lon\n139.76\n--date\n12-22\n--hour\n12\n' >"$out/command_line/sun"
