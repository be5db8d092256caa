// The instance's identity file: made once, private, read back the same;
// a damaged one is reported and left alone.
#include "tlsidentity.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

TEST(TlsIdentity, MadeOncePrivateAndReused)
{
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/pelmora/identity.pem";
    std::string error;
    const TTlsIdentity made = TTlsIdentity::LoadOrCreate(path, &error);
    ASSERT_FALSE(made.IsNull()) << error;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(made.Fingerprint().size(), 32u * 3 - 1);

    const TTlsIdentity read = TTlsIdentity::LoadOrCreate(path, &error);
    ASSERT_FALSE(read.IsNull()) << error;
    EXPECT_EQ(read.Fingerprint(), made.Fingerprint());
    EXPECT_NE(TTlsIdentity::Create().Fingerprint(), made.Fingerprint());
}

TEST(TlsIdentity, DamagedFileIsLeftAlone)
{
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/identity.pem";
    std::ofstream(path) << "-----BEGIN PRIVATE KEY-----\nnot a key\n";
    std::string error;
    EXPECT_TRUE(TTlsIdentity::LoadOrCreate(path, &error).IsNull());
    EXPECT_NE(error.find(path), std::string::npos);
    std::stringstream kept;
    kept << std::ifstream(path).rdbuf();
    EXPECT_EQ(kept.str(), "-----BEGIN PRIVATE KEY-----\nnot a key\n");
}
