// The import never reaches the network, whatever a file names and however
// the file arrives: no connection is opened, and the load fails naming what
// was refused.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cpl_conv.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "obiekty.h"
#include "rastry_testowe.h"

namespace {

class Siec : public testy::Import {
protected:
    void SetUp() override
    {
        testy::Import::SetUp();
        // A listening socket on loopback: a connection to it completes in the
        // kernel whether or not it is accepted, so it shows any attempt.
        gniazdo_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ASSERT_GE(gniazdo_, 0);
        sockaddr_in adres{};
        adres.sin_family = AF_INET;
        adres.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(gniazdo_, reinterpret_cast<sockaddr*>(&adres), sizeof adres), 0);
        ASSERT_EQ(::listen(gniazdo_, 16), 0);
        socklen_t dlugosc = sizeof adres;
        ASSERT_EQ(::getsockname(gniazdo_, reinterpret_cast<sockaddr*>(&adres), &dlugosc), 0);
        port_ = ntohs(adres.sin_port);
        // Should a request go out after all, it gives up soon instead of
        // waiting for an answer that never comes.
        CPLSetConfigOption("GDAL_HTTP_TIMEOUT", "3");
        // Object stores too go to the socket, not to their cloud.
        const std::string punkt = "127.0.0.1:" + std::to_string(port_);
        CPLSetConfigOption("AWS_S3_ENDPOINT", punkt.c_str());
        CPLSetConfigOption("AWS_HTTPS", "NO");
        CPLSetConfigOption("AWS_VIRTUAL_HOSTING", "FALSE");
        CPLSetConfigOption("AWS_NO_SIGN_REQUEST", "YES");
    }
    void TearDown() override
    {
        for (const char* opcja :
             {"GDAL_HTTP_TIMEOUT", "AWS_S3_ENDPOINT", "AWS_HTTPS", "AWS_VIRTUAL_HOSTING", "AWS_NO_SIGN_REQUEST"})
            CPLSetConfigOption(opcja, nullptr);
        if (gniazdo_ >= 0)
            ::close(gniazdo_);
        testy::Import::TearDown();
    }
    // Connections that reached the socket.
    int polaczenia()
    {
        int n = 0;
        for (int fd; (fd = ::accept(gniazdo_, nullptr, nullptr)) >= 0; ++n)
            ::close(fd);
        return n;
    }
    std::string adres(const char* sciezka) const { return "http://127.0.0.1:" + std::to_string(port_) + sciezka; }
    int gniazdo_ = -1;
    int port_ = 0;
};

// A .vrt of 2 x 2 cells whose one source is zrodlo; placed on the globe
// where geo, so that it also joins a mosaic.
std::string vrt_ze_zrodlem(const std::string& zrodlo, bool geo)
{
    std::string v = "<VRTDataset rasterXSize=\"2\" rasterYSize=\"2\">";
    if (geo)
        v += "<SRS>EPSG:4326</SRS><GeoTransform>19, 0.5, 0, 51, 0, -0.5</GeoTransform>";
    v += "<VRTRasterBand dataType=\"Int16\" band=\"1\"><SimpleSource>"
         "<SourceFilename relativeToVRT=\"0\">" +
         zrodlo +
         "</SourceFilename><SourceBand>1</SourceBand></SimpleSource>"
         "</VRTRasterBand></VRTDataset>\n";
    return v;
}

// Every syntax GDAL or a driver's library takes as a server: web addresses
// for the netCDF library's OPeNDAP and the HTTP drivers, object stores,
// the query form of /vsicurl, a PostgreSQL connection, and the same inside
// the syntaxes that wrap a file.
std::vector<std::string> zrodla_sieciowe(const std::string& http, int port)
{
    return {"/vsicurl/" + http + "/a.tif",
            http + "/b.tif",
            http + "/x.nc",
            "/vsicurl_streaming/" + http + "/c.tif",
            "/vsicurl?url=" + http + "/y.tif",
            "/vsis3/kubel/d.tif",
            "NETCDF:\"" + http + "/z.nc\":z",
            "PG:host=127.0.0.1 port=" + std::to_string(port) + " dbname=mapy",
            "vrt:///vsicurl/" + http + "/q.tif",
            "/vsizip//vsicurl/" + http + "/a.zip/t.tif",
            "GTIFF_DIR:1:/vsicurl/" + http + "/g.tif"};
}

TEST_F(Siec, NoFileReachesTheNetworkWhateverItNamesAndHowItArrives)
{
    testy::geotiff t(2, 2, GDT_Int16);
    t.wartosci = {1, 2, 3, 4};
    t.epsg = 4326;
    t.komorka = 0.5;
    t.polnoc = 51.0;
    // Beside the tile the .vrt lies at 19 E, this one at 20 E.
    const std::string kafel = sciezka("kafel.tif");
    testy::zapisz_geotiff(kafel, t);

    struct droga {
        const char* opis;
        std::function<void(const std::string& zrodlo)> wczytaj;
    };
    const std::vector<droga> drogi = {
        {"a .vrt's source",
         [&](const std::string& zrodlo) {
             std::ofstream(sciezka("siec.vrt")) << vrt_ze_zrodlem(zrodlo, false);
             obiekty::wczytaj_mape(sciezka("siec.vrt"));
         }},
        {"a geo-referenced .vrt's source",
         [&](const std::string& zrodlo) {
             std::ofstream(sciezka("geo.vrt")) << vrt_ze_zrodlem(zrodlo, true);
             obiekty::wczytaj_mape(sciezka("geo.vrt"));
         }},
        {"a tile of a mosaic",
         [&](const std::string& zrodlo) {
             std::ofstream(sciezka("kafel.vrt")) << vrt_ze_zrodlem(zrodlo, true);
             obiekty::wczytaj_mapy({kafel, sciezka("kafel.vrt")});
         }},
        {"a .vrt inside a zip",
         [&](const std::string& zrodlo) {
             const std::string zip = sciezka("siec.zip");
             std::filesystem::remove(zip);
             void* z = CPLCreateZip(zip.c_str(), nullptr);
             const std::string tresc = vrt_ze_zrodlem(zrodlo, false);
             CPLCreateFileInZip(z, "siec.vrt", nullptr);
             CPLWriteFileInZip(z, tresc.data(), static_cast<int>(tresc.size()));
             CPLCloseFileInZip(z);
             CPLCloseZip(z);
             obiekty::wczytaj_mape(zip);
         }},
    };
    for (const droga& d : drogi) {
        for (const std::string& zrodlo : zrodla_sieciowe(adres(""), port_)) {
            SCOPED_TRACE(std::string(d.opis) + ": " + zrodlo);
            int kod = 0;
            try {
                d.wczytaj(zrodlo);
            } catch (const obiekty::blad_mapy& b) {
                kod = b.kod();
            }
            EXPECT_EQ(polaczenia(), 0);
            EXPECT_EQ(kod, obiekty::kod_niedozwolony_plik);
        }
    }
}

}  // namespace
