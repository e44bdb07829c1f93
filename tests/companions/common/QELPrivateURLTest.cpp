#include "companions/common/QELPrivateURL.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using platform::Dictionary;
using platform::PropertyListValue;

constexpr const char* kPrivate = "https://me:secret@a.example/";
constexpr const char* kPublic = "https://a.example/me@b";

Dictionary dictionaryOf(const std::string& key, PropertyListValue value) {
  Dictionary dictionary;
  dictionary.insert_or_assign(key, std::move(value));
  return dictionary;
}

TEST(QELPrivateURLTest, AUserStandsBeforeTheHost) {
  for (const char* url : {kPrivate, "https://me@a.example", "ftp://@a.example/"}) {
    EXPECT_TRUE(QELNamesUser(url)) << url;
  }
  for (const char* url :
       {kPublic, "https://a.example?me@b", "https://a.example#me@b", "me@b", ""}) {
    EXPECT_FALSE(QELNamesUser(url)) << url;
  }
}

TEST(QELPrivateURLTest, OriginsOfTheShowAndOfItsEpisodesAreRemembered) {
  EXPECT_FALSE(QELRemembersUser({}));
  for (const char* key : {"PodcastOrigin", "PodcastPosterOrigin"}) {
    EXPECT_TRUE(QELRemembersUser(dictionaryOf(key, kPrivate))) << key;
    EXPECT_FALSE(QELRemembersUser(dictionaryOf(key, kPublic))) << key;
  }
  const Dictionary one = dictionaryOf("EpisodeOrigin", kPublic);
  for (const char* key : {"EpisodeOrigin", "EpisodePosterOrigin"}) {
    const Dictionary two = dictionaryOf(key, kPrivate);
    EXPECT_TRUE(QELRemembersUser(dictionaryOf("Episodes", PropertyListValue::Array{one, two})));
  }
  EXPECT_FALSE(QELRemembersUser(dictionaryOf("Episodes", PropertyListValue::Array{one})));
}

TEST(QELPrivateURLTest, WhatIsNoListOfEpisodesRemembersNothing) {
  EXPECT_FALSE(QELRemembersUser(dictionaryOf("Episodes", kPrivate)));
  EXPECT_FALSE(QELRemembersUser(dictionaryOf("Episodes", PropertyListValue::Array{kPrivate})));
  EXPECT_TRUE(QELRemembersUser(dictionaryOf(
      "Episodes", PropertyListValue::Array{kPublic, dictionaryOf("EpisodeOrigin", kPrivate)})));
}

}  // namespace
