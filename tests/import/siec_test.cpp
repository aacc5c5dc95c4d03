// The import never reaches the network, whatever a file names: a mosaic
// whose tiles are web addresses opens no connection.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cpl_conv.h>

#include <fstream>
#include <string>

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
        for (const char* opcja : {"GDAL_HTTP_TIMEOUT", "AWS_S3_ENDPOINT", "AWS_HTTPS", "AWS_VIRTUAL_HOSTING", "AWS_NO_SIGN_REQUEST"})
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
    std::string adres(const char* sciezka) const
    {
        return "http://127.0.0.1:" + std::to_string(port_) + sciezka;
    }
    int gniazdo_ = -1;
    int port_ = 0;
};

TEST_F(Siec, MosaicOfWebAddressesOpensNoConnection)
{
    for (const std::string& zrodlo : {"/vsicurl/" + adres("/a.tif"), adres("/b.tif"), "/vsicurl_streaming/" + adres("/c.tif"),
                                      std::string("/vsis3/kubel/d.tif")}) {
        SCOPED_TRACE(zrodlo);
        const std::string vrt = sciezka("siec.vrt");
        std::ofstream(vrt) << "<VRTDataset rasterXSize=\"2\" rasterYSize=\"2\">"
                              "<VRTRasterBand dataType=\"Int16\" band=\"1\"><SimpleSource>"
                              "<SourceFilename relativeToVRT=\"0\">"
                           << zrodlo
                           << "</SourceFilename><SourceBand>1</SourceBand></SimpleSource>"
                              "</VRTRasterBand></VRTDataset>\n";
        try {
            obiekty::wczytaj_mape(vrt);
        } catch (const obiekty::blad_mapy&) {
        }
        EXPECT_EQ(polaczenia(), 0);
    }
}

}  // namespace
