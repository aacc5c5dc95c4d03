#!/usr/bin/env bash
# Remakes the hostile raster files that the confined reader's tests open:
#
#   bash tools/make_hostile_rasters.sh [folder]     (default: tests/czytnik/dane/)
#
# widok_rekurencyjny.gpkg     GeoPackage raster whose tiles table is a view over an
#                             endless WITH RECURSIVE query: GDAL's open never ends.
# widok_rekurencyjny.mbtiles  the same for MBTiles (the tiles table is the view).
# wal.gpkg, wal.gpkg-wal,     a 16 x 16 Int16 GeoPackage in WAL mode whose last commit
# wal.gpkg-shm                is still only in the -wal file (left by a writer that
#                             exited without a checkpoint); GDAL's open checkpoints it.
# zewnetrzne.h5               HDF5, 64 x 64 int16 dataset "wysokosci" kept in the
#                             external file "zewnetrzne.raw" (relative name).
# zewnetrzne.nc               the same as netCDF-4 (lat/lon coordinates), same
#                             external file "zewnetrzne.raw".
# zewnetrzne_daleko.h5        the same, external file "/tmp/melvan-czytnik-poza/sekret.raw".
# zewnetrzne_wyzej.h5         the same, external file "../poza/sekret.raw".
#
# The external data files themselves are not made: each test lays down what it needs
# (a FIFO or a regular file of 64 * 64 * 2 = 8192 bytes, little-endian int16).
#
# Needs, for making the files only (the tests use the committed files):
#   python3 (standard library only) for the SQLite files;
#   gcc, pkg-config and libhdf5-dev (Debian 12: HDF5 1.10.8, with the high-level
#   library) for the HDF5 and netCDF-4 files:  apt-get install -y gcc pkg-config libhdf5-dev
#
# Every run writes the same bytes, except wal.gpkg-wal and wal.gpkg-shm: SQLite puts
# random salts into them.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
out="${1:-$here/../tests/czytnik/dane}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

tmp="$(mktemp -d /tmp/melvan-hostile.XXXXXX)"
trap 'rm -rf "$tmp"' EXIT

# ---------------------------------------------------------------- SQLite files
cat > "$tmp/sqlite_files.py" <<'PY'
import os
import sqlite3
import struct
import sys
import zlib

out = sys.argv[1]

# An endless recursive query that yields no row: a SELECT over it never returns,
# in constant memory (UNION ALL keeps one row in its queue).
ENDLESS = 'WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT'


def png(w, h, depth, samples):
    """Grey PNG, 8- or 16-bit samples, rows unfiltered."""
    fmt = '>%dH' % w if depth == 16 else '%dB' % w
    raw = b''.join(b'\x00' + struct.pack(fmt, *samples[r * w:(r + 1) * w]) for r in range(h))

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))

    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, depth, 0, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def remove(path):
    for suffix in ('', '-wal', '-shm', '-journal'):
        if os.path.exists(path + suffix):
            os.remove(path + suffix)


WGS84 = ('GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],'
         'PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433],AUTHORITY["EPSG","4326"]]')
COVERAGE = 'http://docs.opengeospatial.org/is/17-066r1/17-066r1.html'
N = 16  # the GeoPackage rasters are one N x N tile


def heights(base):
    """N x N heights in metres: base at the north-west corner, rising south and east."""
    return [base + 10 * r + 3 * c for r in range(N) for c in range(N)]


def tile(hts):
    # Int16 heights as a 16-bit PNG with the coverage offset -32768.
    return png(N, N, 16, [h + 32768 for h in hts])


def make_gpkg(path, hts, table='wysokosci'):
    """A GeoPackage 2-D gridded coverage: one N x N Int16 tile, EPSG:4326, at 19E 50N."""
    remove(path)
    db = sqlite3.connect(path, isolation_level=None)
    db.executescript(f'''
PRAGMA page_size = 1024;
PRAGMA application_id = 1196444487;
PRAGMA user_version = 10200;
BEGIN;
CREATE TABLE gpkg_spatial_ref_sys (srs_name TEXT NOT NULL, srs_id INTEGER NOT NULL PRIMARY KEY,
  organization TEXT NOT NULL, organization_coordsys_id INTEGER NOT NULL, definition TEXT NOT NULL,
  description TEXT);
CREATE TABLE gpkg_contents (table_name TEXT NOT NULL PRIMARY KEY, data_type TEXT NOT NULL,
  identifier TEXT UNIQUE, description TEXT DEFAULT '', last_change DATETIME NOT NULL,
  min_x DOUBLE, min_y DOUBLE, max_x DOUBLE, max_y DOUBLE, srs_id INTEGER);
CREATE TABLE gpkg_tile_matrix_set (table_name TEXT NOT NULL PRIMARY KEY, srs_id INTEGER NOT NULL,
  min_x DOUBLE NOT NULL, min_y DOUBLE NOT NULL, max_x DOUBLE NOT NULL, max_y DOUBLE NOT NULL);
CREATE TABLE gpkg_tile_matrix (table_name TEXT NOT NULL, zoom_level INTEGER NOT NULL,
  matrix_width INTEGER NOT NULL, matrix_height INTEGER NOT NULL, tile_width INTEGER NOT NULL,
  tile_height INTEGER NOT NULL, pixel_x_size DOUBLE NOT NULL, pixel_y_size DOUBLE NOT NULL,
  CONSTRAINT pk_ttm PRIMARY KEY (table_name, zoom_level));
CREATE TABLE gpkg_extensions (table_name TEXT, column_name TEXT, extension_name TEXT NOT NULL,
  definition TEXT NOT NULL, scope TEXT NOT NULL,
  CONSTRAINT ge_tce UNIQUE (table_name, column_name, extension_name));
CREATE TABLE gpkg_2d_gridded_coverage_ancillary (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,
  tile_matrix_set_name TEXT NOT NULL UNIQUE, datatype TEXT NOT NULL DEFAULT 'integer',
  scale REAL NOT NULL DEFAULT 1.0, offset REAL NOT NULL DEFAULT 0.0, precision REAL DEFAULT 1.0,
  data_null REAL, grid_cell_encoding TEXT DEFAULT 'grid-value-is-center', uom TEXT,
  field_name TEXT DEFAULT 'Height', quantity_definition TEXT DEFAULT 'Height');
CREATE TABLE gpkg_2d_gridded_tile_ancillary (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,
  tpudt_name TEXT NOT NULL, tpudt_id INTEGER NOT NULL, scale REAL NOT NULL DEFAULT 1.0,
  offset REAL NOT NULL DEFAULT 0.0, min REAL DEFAULT NULL, max REAL DEFAULT NULL,
  mean REAL DEFAULT NULL, std_dev REAL DEFAULT NULL, UNIQUE (tpudt_name, tpudt_id));
CREATE TABLE "{table}" (id INTEGER PRIMARY KEY AUTOINCREMENT, zoom_level INTEGER NOT NULL,
  tile_column INTEGER NOT NULL, tile_row INTEGER NOT NULL, tile_data BLOB NOT NULL,
  UNIQUE (zoom_level, tile_column, tile_row));
''')
    db.executemany('INSERT INTO gpkg_spatial_ref_sys VALUES (?,?,?,?,?,?)', [
        ('Undefined cartesian SRS', -1, 'NONE', -1, 'undefined', 'undefined cartesian coordinate reference system'),
        ('Undefined geographic SRS', 0, 'NONE', 0, 'undefined', 'undefined geographic coordinate reference system'),
        ('WGS 84 geodetic', 4326, 'EPSG', 4326, WGS84, 'longitude/latitude on the WGS 84 ellipsoid')])
    px = 1 / 1200.0
    extent = (19.0, 50.0, 19.0 + N * px, 50.0 + N * px)
    db.execute('INSERT INTO gpkg_contents VALUES (?,?,?,?,?,?,?,?,?,?)',
               (table, '2d-gridded-coverage', table, '', '2024-01-01T00:00:00.000Z', *extent, 4326))
    db.execute('INSERT INTO gpkg_tile_matrix_set VALUES (?,?,?,?,?,?)', (table, 4326, *extent))
    db.execute('INSERT INTO gpkg_tile_matrix VALUES (?,?,?,?,?,?,?,?)', (table, 0, 1, 1, N, N, px, px))
    db.executemany('INSERT INTO gpkg_extensions VALUES (?,?,?,?,?)', [
        ('gpkg_2d_gridded_coverage_ancillary', None, 'gpkg_2d_gridded_coverage', COVERAGE, 'read-write'),
        ('gpkg_2d_gridded_tile_ancillary', None, 'gpkg_2d_gridded_coverage', COVERAGE, 'read-write'),
        (table, 'tile_data', 'gpkg_2d_gridded_coverage', COVERAGE, 'read-write')])
    db.execute('INSERT INTO gpkg_2d_gridded_coverage_ancillary (tile_matrix_set_name, datatype, scale, offset,'
               " precision, grid_cell_encoding, uom) VALUES (?, 'integer', 1.0, -32768.0, 1.0,"
               " 'grid-value-is-area', 'm')", (table,))
    db.execute(f'INSERT INTO "{table}" (zoom_level, tile_column, tile_row, tile_data) VALUES (0, 0, 0, ?)',
               (tile(hts),))
    db.execute('INSERT INTO gpkg_2d_gridded_tile_ancillary (tpudt_name, tpudt_id, scale, offset, min, max)'
               ' VALUES (?, 1, 1.0, 0.0, ?, ?)', (table, min(hts), max(hts)))
    db.execute('COMMIT')
    db.close()


def make_mbtiles(path):
    """An MBTiles file: one 256 x 256 grey PNG tile at zoom 0."""
    remove(path)
    db = sqlite3.connect(path, isolation_level=None)
    db.executescript('''
PRAGMA page_size = 1024;
BEGIN;
CREATE TABLE metadata (name TEXT, value TEXT);
CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER, tile_data BLOB);
CREATE UNIQUE INDEX tile_index ON tiles (zoom_level, tile_column, tile_row);
''')
    db.executemany('INSERT INTO metadata VALUES (?,?)', [
        ('name', 'wysokosci'), ('type', 'baselayer'), ('version', '1'), ('description', 'wysokosci'),
        ('format', 'png'), ('bounds', '-180,-85.0511,180,85.0511'), ('minzoom', '0'), ('maxzoom', '0')])
    db.execute('INSERT INTO tiles VALUES (0, 0, 0, ?)',
               (png(256, 256, 8, [(r + c) // 2 for r in range(256) for c in range(256)]),))
    db.execute('COMMIT')
    db.close()


def endless_view(path, table, kept):
    """Renames table to kept and puts in its place a view with the same columns that never ends."""
    db = sqlite3.connect(path, isolation_level=None)
    db.execute('BEGIN')
    db.execute(f'ALTER TABLE "{table}" RENAME TO "{kept}"')
    db.execute(f'CREATE VIEW "{table}" AS {ENDLESS} "{kept}".* FROM "{kept}", r WHERE n < 0')
    db.execute('COMMIT')
    db.execute('VACUUM')
    db.close()


# 1. GeoPackage: GDAL's open runs "... EXISTS (SELECT 1 FROM wysokosci WHERE zoom_level = ...)".
p = os.path.join(out, 'widok_rekurencyjny.gpkg')
make_gpkg(p, heights(100))
endless_view(p, 'wysokosci', 'wysokosci_kafle')

# 2. MBTiles: GDAL's open reads the zoom levels from tiles.
p = os.path.join(out, 'widok_rekurencyjny.mbtiles')
make_mbtiles(p)
endless_view(p, 'tiles', 'tiles_kafle')

# 3. WAL: the file itself holds heights 100..295; the commit left in the -wal file
#    replaces them by 1000..1195 (same shape, +900 m).
p = os.path.join(out, 'wal.gpkg')
make_gpkg(p, heights(100))
db = sqlite3.connect(p, isolation_level=None)
assert db.execute('PRAGMA journal_mode = WAL').fetchone()[0] == 'wal'
db.close()  # the last connection: checkpoints and removes -wal and -shm
pid = os.fork()
if pid == 0:
    # The writer that exits without closing: no checkpoint, -wal and -shm stay.
    try:
        db = sqlite3.connect(p, isolation_level=None)
        db.execute('PRAGMA wal_autocheckpoint = 0')
        hts = heights(1000)
        db.execute('BEGIN')
        db.execute('UPDATE wysokosci SET tile_data = ? WHERE zoom_level = 0 AND tile_column = 0 AND tile_row = 0',
                   (tile(hts),))
        db.execute('UPDATE gpkg_2d_gridded_tile_ancillary SET min = ?, max = ?', (min(hts), max(hts)))
        db.execute("UPDATE gpkg_contents SET last_change = '2024-01-02T00:00:00.000Z'")
        db.execute('COMMIT')
        code = 0
    except Exception as e:
        print(e, file=sys.stderr)
        code = 1
    os._exit(code)
_, status = os.waitpid(pid, 0)
if status != 0:
    sys.exit('the WAL writer failed')
for suffix in ('-wal', '-shm'):
    if not os.path.exists(p + suffix):
        sys.exit('wal.gpkg' + suffix + ' is missing')
PY
python3 "$tmp/sqlite_files.py" "$out"

# ---------------------------------------------------------------- HDF5 files
if ! pkg-config --exists hdf5 || ! command -v gcc >/dev/null; then
    echo "make_hostile_rasters: HDF5 files need gcc, pkg-config and libhdf5-dev" \
         "(apt-get install -y gcc pkg-config libhdf5-dev)" >&2
    exit 1
fi
cat > "$tmp/external.c" <<'C'
/* external OUT NAME [nc]: writes OUT, an HDF5 file whose 64 x 64 little-endian int16
   dataset "wysokosci" has no data of its own: H5Pset_external puts all of its
   8192 bytes at offset 0 of the file NAME, stored as given (a relative NAME is
   resolved by libhdf5 when the data are read).  With "nc" the file also gets the
   lat and lon coordinate variables, as dimension scales, so that netCDF-4 reads
   it as a georeferenced grid. */
#include <hdf5.h>
#include <hdf5_hl.h>
#include <string.h>

#define N 64

int main(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    int nc = argc > 3 && strcmp(argv[3], "nc") == 0;
    hid_t fcpl = H5Pcreate(H5P_FILE_CREATE);
    if (nc) /* netCDF-4 needs creation order on the root group */
        H5Pset_link_creation_order(fcpl, H5P_CRT_ORDER_TRACKED | H5P_CRT_ORDER_INDEXED);
    hid_t f = H5Fcreate(argv[1], H5F_ACC_TRUNC, fcpl, H5P_DEFAULT);
    if (f < 0)
        return 1;
    hsize_t dims[2] = {N, N};
    hid_t space = H5Screate_simple(2, dims, NULL);
    hid_t dcpl = H5Pcreate(H5P_DATASET_CREATE);
    H5Pset_obj_track_times(dcpl, 0);
    H5Pset_fill_time(dcpl, H5D_FILL_TIME_NEVER);
    if (H5Pset_external(dcpl, argv[2], 0, (hsize_t)N * N * 2) < 0)
        return 1;
    hid_t d = H5Dcreate2(f, "wysokosci", H5T_STD_I16LE, space, H5P_DEFAULT, dcpl, H5P_DEFAULT);
    if (d < 0)
        return 1;
    if (nc) {
        const char *names[2] = {"lat", "lon"};
        const char *units[2] = {"degrees_north", "degrees_east"};
        for (int k = 0; k < 2; k++) {
            hsize_t n = N;
            hid_t s1 = H5Screate_simple(1, &n, NULL);
            hid_t p1 = H5Pcreate(H5P_DATASET_CREATE);
            H5Pset_obj_track_times(p1, 0);
            hid_t c = H5Dcreate2(f, names[k], H5T_IEEE_F64LE, s1, H5P_DEFAULT, p1, H5P_DEFAULT);
            double v[N];
            for (int i = 0; i < N; i++) /* cell centres, 3" cells, north-west corner 19E 50.0533N */
                v[i] = k == 0 ? 50.0 + (N - 0.5 - i) / 1200.0 : 19.0 + (i + 0.5) / 1200.0;
            if (c < 0 || H5Dwrite(c, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, v) < 0
                || H5DSset_scale(c, names[k]) < 0 || H5DSattach_scale(d, c, (unsigned)k) < 0
                || H5LTset_attribute_string(f, names[k], "units", units[k]) < 0)
                return 1;
            H5Dclose(c);
            H5Pclose(p1);
            H5Sclose(s1);
        }
    }
    H5Dclose(d);
    H5Pclose(dcpl);
    H5Sclose(space);
    H5Pclose(fcpl);
    return H5Fclose(f) < 0;
}
C
# shellcheck disable=SC2046
gcc -O1 -o "$tmp/external" "$tmp/external.c" $(pkg-config --cflags --libs hdf5) -lhdf5_hl
"$tmp/external" "$out/zewnetrzne.h5" zewnetrzne.raw
"$tmp/external" "$out/zewnetrzne.nc" zewnetrzne.raw nc
"$tmp/external" "$out/zewnetrzne_daleko.h5" /tmp/melvan-czytnik-poza/sekret.raw
"$tmp/external" "$out/zewnetrzne_wyzej.h5" ../poza/sekret.raw

ls -l "$out"
