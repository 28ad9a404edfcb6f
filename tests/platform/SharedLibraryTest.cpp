/*
 * Checks run-time loading of shared libraries: the names given are tried until one loads,
 * functions are then looked up by name, and a failure gives an error text or a null pointer.
 */
#include "platform/SharedLibrary.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/CurlLibrary.h"
#include "platform/WebRequest.h"

namespace {

using Platform::SharedLibrary;

TEST(SharedLibrary, AMissingLibraryIsRefusedWithItsNameEveryTime) {
    SharedLibrary missing({"libspades-no-such-library.so.7"});
    std::string error;
    EXPECT_FALSE(missing.Open(&error));
    EXPECT_NE(error.find("libspades-no-such-library.so.7"), std::string::npos) << error;
    std::string again;
    // The second attempt must repeat the first error, so a later caller learns the missing name
    // too.
    EXPECT_FALSE(missing.Open(&again));
    EXPECT_EQ(again, error);
    EXPECT_EQ(missing.Symbol("curl_easy_init"), nullptr);
}

TEST(SharedLibrary, TheFirstNameThatLoadsIsTakenAndItsFunctionsFound) {
    SharedLibrary curl({"libspades-no-such-library.so.7", "libcurl.so.4"});
    std::string error;
    ASSERT_TRUE(curl.Open(&error)) << error;
    auto* version = curl.Function<char*()>("curl_version");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(std::string(version()).rfind("libcurl/", 0), 0u);
    EXPECT_EQ(curl.Symbol("spades_no_such_function"), nullptr);
}

TEST(CurlLibrary, EveryFunctionTheGameCallsIsBound) {
    std::string error;
    const Platform::CurlLibrary* curl = Platform::CurlLibrary::Get(&error);
    ASSERT_NE(curl, nullptr) << error;
    // The host comes back in lower case and without its port.
    EXPECT_EQ(Platform::UrlHost("http://Example.COM:8080/a"), "example.com");
}

}  // namespace
