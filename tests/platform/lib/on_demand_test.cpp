// Libraries opened on first use: the ones the program names open, and one
// that is missing is refused with its name and the loader's reason.

#include "platform/lib/OnDemand.h"

#include <gtest/gtest.h>

#include <zip.h>

using namespace tavo;

TEST(OnDemand, TheProgramsLibrariesOpenAndAMissingOneIsNamed)
{
    for (const char* library : {TAVO_SONAME_CURL, TAVO_SONAME_GMIME, TAVO_SONAME_GOBJECT, TAVO_SONAME_ZIP}) {
        QString error;
        EXPECT_TRUE(ondemand::available(library, &error)) << library << ": " << error.toStdString();
    }
    QString error;
    EXPECT_FALSE(ondemand::available("libtavo-missing.so.7", &error));
    EXPECT_TRUE(error.contains("libtavo-missing.so.7")) << error.toStdString();
    EXPECT_FALSE(ondemand::available("libtavo-missing.so.7")) << "asked again";

    // A function looked up is the library's own.
    const auto version = TAVO_ON_DEMAND(TAVO_SONAME_ZIP, zip_libzip_version);
    ASSERT_NE(version, nullptr);
    EXPECT_STREQ(version(), LIBZIP_VERSION);
}
