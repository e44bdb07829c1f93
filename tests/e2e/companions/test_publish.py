"""What qel-publish writes, judged by an XML parser that is not ours."""

import os
import plistlib
import re
import shutil
import unittest
from datetime import datetime
from email.utils import parsedate_to_datetime
from pathlib import Path
from xml.dom import minidom

from support import Result, ToolTestCase, counting_from_start, element, item, rss, without_publication_date

EXAMPLE = Path(__file__).resolve().parents[3] / "examples" / "show"
BASE = "https://media.example/lantern"
ATOM = "http://www.w3.org/2005/Atom"
ORVANE = "https://orvane.example/ns/podcast-1.0"
NO_LINK = "qel-publish: warning: the show has no link: name its page with --link\n"
NO_LANGUAGE = "qel-publish: warning: the show has no language: name it with --language\n"
NO_SELF = "qel-publish: warning: the feed does not say where it will lie: name that with --self\n"
ALL = ("--link", "https://lantern.example/", "--language", "en", "--self", "https://lantern.example/feed.xml")
PERFECT = {"PodcastName": "t", "PodcastDescription": "d", "PodcastPosterReference": "https://a.example/p.png"}


def text_of(parent, name):
    """The texts of the children of that name."""
    return ["".join(node.data for node in child.childNodes)
            for child in parent.childNodes if child.nodeName == name]


class PublishTestCase(ToolTestCase):
    def publish(self, *arguments, **options):
        return self.run_tool(*arguments, program="qel-publish", **options)

    def published(self, *arguments, warnings="", status=0, **options):
        """The channel of the feed that is written to standard output."""
        result = self.publish(*arguments, "-", **options)
        self.assertEqual((result.status, result.stderr.decode()), (status, warnings))
        return minidom.parseString(result.stdout).getElementsByTagName("channel")[0]

    def items(self, *arguments, **options):
        return self.published(*arguments, **options).getElementsByTagName("item")

    def bundle(self):
        """The example show as a bundle, made by the tool itself."""
        path = self.path("lantern.podcast")
        result = self.run_tool("createbundle", EXAMPLE / "reference.plist", "-d", path, cwd=EXAMPLE)
        self.assertEqual(result.status, 0)
        return path

    def show(self, *episodes, **changes):
        """A reference file of which the show lacks nothing, and its options."""
        return [self.reference({**PERFECT, **changes, "Episodes": list(episodes)}), *ALL]


class PublishTest(PublishTestCase):
    def test_a_bundle_can_be_uploaded_as_it_is(self):
        bundle = self.bundle()
        channel = self.published(bundle, "--base", BASE, *ALL)
        self.assertEqual(text_of(channel, "link"), ["https://lantern.example/"])
        self.assertEqual(text_of(channel, "language"), ["en"])
        (self_link,) = channel.getElementsByTagName("atom:link")
        self.assertEqual((self_link.namespaceURI, dict(self_link.attributes.items())),
                         (ATOM, {"href": "https://lantern.example/feed.xml", "rel": "self",
                                 "type": "application/rss+xml"}))
        self.assertEqual(text_of(channel.getElementsByTagName("image")[0], "url"), [f"{BASE}/Posters/Podcast.png"])
        episodes = plistlib.loads((bundle / "Info.plist").read_bytes())["Episodes"]
        items = channel.getElementsByTagName("item")
        self.assertEqual(len(items), 4)
        for entry, episode in zip(items, episodes):
            (guid,) = entry.getElementsByTagName("guid")
            self.assertEqual((guid.firstChild.data, dict(guid.attributes.items())),
                             (episode["EpisodeUUID"], {"isPermaLink": "false"}))
            (date,) = text_of(entry, "pubDate")
            self.assertRegex(date, r"\A(Mon|Tue|Wed|Thu|Fri|Sat|Sun), \d\d [A-Z][a-z]{2} \d{4} \d\d:\d\d:\d\d GMT\Z")
            self.assertEqual(parsedate_to_datetime(date).replace(tzinfo=None), episode["EpisodeDate"])
            (enclosure,) = entry.getElementsByTagName("enclosure")
            name = episode["EpisodeReference"]
            self.assertEqual(dict(enclosure.attributes.items()),
                             {"url": f"{BASE}/{name.replace(' ', '%20')}", "type": "audio/wav",
                              "length": str((bundle / name).stat().st_size)})
            posters = [poster.getAttribute("href") for poster in entry.getElementsByTagNameNS(ORVANE, "image")]
            expected = episode.get("EpisodePosterReference")
            self.assertEqual(posters, [f"{BASE}/{expected.replace(' ', '%20')}"] if expected else [])

    def test_files_lie_beside_a_reference_file(self):
        shutil.copytree(EXAMPLE, self.path("sh%w"))
        for source, cwd in (("sh%w/reference.plist", self.directory), ("reference.plist", self.path("sh%w")),
                            (self.path("sh%w") / "reference.plist", "/")):
            enclosures = [entry.getElementsByTagName("enclosure")[0] for entry in
                          self.items(source, "--base", BASE + "/", *ALL, cwd=cwd)]
            self.assertEqual([enclosure.getAttribute("url") for enclosure in enclosures],
                             [f"{BASE}/media/{name}.wav" for name in ("first-light", "rain-on-glass", "wind%20chime",
                                                                      "gate-at-dusk")])
            self.assertEqual(enclosures[0].getAttribute("length"),
                             str((EXAMPLE / "media" / "first-light.wav").stat().st_size))

    def test_files_lie_beside_a_reference_file_behind_a_link(self):
        away = self.path("away")
        (away / "show").mkdir(parents=True)
        (away / "a.mp3").write_bytes(b"12345")
        self.show({"EpisodeName": "e", "EpisodeUUID": "u", "EpisodeDate": datetime(2026, 5, 4),
                   "EpisodeReference": "a.mp3"})[0].rename(away / "show.plist")
        self.path("link").symlink_to("away/show")
        (entry,) = self.items("link/../show.plist", "-b", BASE, *ALL)
        self.assertEqual(entry.getElementsByTagName("enclosure")[0].getAttribute("length"), "5")

    def test_a_way_out_of_a_link_leads_to_where_the_link_is_not(self):
        for name in ("away/show", "show/media/wind"):
            self.path(name).mkdir(parents=True)
        self.path("show/link").symlink_to("media/wind")
        self.path("show/out").symlink_to("../away/show")
        for name in ("show/media/a.mp3", "away/b.mp3", "show/b.mp3"):
            self.write(name, b"12345")
        show = {"EpisodeName": "e", "EpisodeUUID": "u", "EpisodeDate": datetime(2026, 5, 4)}
        source = self.path("show") / "show.plist"
        self.show({**show, "EpisodeReference": "link/../a.mp3"})[0].rename(source)
        (entry,) = self.items(source, "-b", BASE, *ALL)
        self.assertEqual(entry.getElementsByTagName("enclosure")[0].getAttribute("url"), f"{BASE}/media/a.mp3")
        self.show({**show, "EpisodeReference": "out/../b.mp3"})[0].rename(source)
        self.items(source, "-b", BASE, *ALL, warnings="qel-publish: warning: left out, since it does not lie in "
                                                      f'{self.path("show")}/: "e" (out/../b.mp3)\n')

    def test_a_feed_on_disk_has_its_files_beside_it(self):
        self.write("a.mp3", b"12345")
        feed = self.feed(rss(element("title", "t"), element("description", "d"), "<image><url>p.png</url></image>",
                             item(element("title", "e"), element("pubDate", "Tue, 05 Jun 2007 14:30:00 PDT"),
                                  '<enclosure url="a.mp3" length="1"/>')))
        self.write("p.png", b"png")
        (entry,) = self.items(feed, "-b", BASE, *ALL)
        self.assertEqual(text_of(entry, "guid"), [f"{BASE}/a.mp3"])
        self.assertEqual(text_of(entry, "pubDate"), ["Tue, 05 Jun 2007 21:30:00 GMT"])
        self.assertEqual(entry.getElementsByTagName("enclosure")[0].getAttribute("length"), "5")

    def test_paths_of_a_feed_of_the_network_are_never_looked_at(self):
        secret = self.write("secret.mp3", b"secret")
        url = self.server().serve("/feed.xml", rss(element("title", "t"), element("description", "d"), item(
            element("title", "e"), element("pubDate", "05 Jun 2007 14:30 GMT"), element("qel:uuid", "u"),
            element("enclosure", url=str(secret)))))
        (entry,) = self.items(url, "--base", BASE, *ALL,
                              warnings="qel-publish: warning: the show has no poster\nqel-publish: warning: left out, "
                                       f'since a path is nothing that others can fetch: "e" ({secret})\n')
        self.assertEqual(entry.getElementsByTagName("enclosure"), [])

    def test_everything_else_is_what_createfeed_writes(self):
        bundle = self.bundle()
        channel = self.published(bundle, "--base", BASE, warnings=NO_LINK + NO_LANGUAGE + NO_SELF)
        own = minidom.parseString(self.run_tool("createfeed", bundle).stdout).getElementsByTagName("channel")[0]

        def rows(parent, left_out):
            return [child.toxml() for child in parent.childNodes
                    if child.nodeType == child.ELEMENT_NODE and child.nodeName not in left_out]
        changed = {"pubDate", "link", "image", "orvane:image", "item"}
        self.assertEqual(rows(channel, changed), rows(own, changed))
        for entry, other in zip(channel.getElementsByTagName("item"), own.getElementsByTagName("item")):
            self.assertEqual(rows(entry, {"guid", "enclosure", "orvane:image"}),
                             rows(other, {"enclosure", "orvane:image"}))

    def test_dates_are_english_and_gmt_whatever_the_environment(self):
        source = self.show({"EpisodeName": "e", "EpisodeUUID": "u", "EpisodeFileSize": 1,
                            "EpisodeReference": "https://a.example/1.mp3", "EpisodeDate": datetime(2026, 5, 4, 23)})
        for env in ({}, {"LC_ALL": "de_DE.UTF-8", "TZ": "Asia/Tokyo"}, {"LC_ALL": "th_TH", "TZ": "XXX-3"}):
            (entry,) = self.items(*source, env=env)
            self.assertEqual(text_of(entry, "pubDate"), ["Mon, 04 May 2026 23:00:00 GMT"])

    def test_the_date_of_the_channel(self):
        source = self.show()
        first, second = (self.publish(*source, "-", env={"SOURCE_DATE_EPOCH": "1700000000"}) for _ in range(2))
        self.assertEqual(first, second)
        self.assertIn(b"<pubDate>Tue, 14 Nov 2023 22:13:20 GMT</pubDate>", first.stdout)
        now = parsedate_to_datetime(text_of(self.published(*source), "pubDate")[0])
        self.assertLess(abs((datetime.now(now.tzinfo) - now).total_seconds()), 60)
        for value in ("x", "-1", "1.5", "253402300800", "99999999999999999999"):
            self.assertEqual(self.publish(*source, "-", env={"SOURCE_DATE_EPOCH": value}), Result(
                2, b"", b"qel-publish: SOURCE_DATE_EPOCH is not a number of seconds since 1970\n"))

    def test_a_path_is_no_link(self):
        for location, links in (("https://a.example/show", ["https://a.example/show"]), ("/home/me/show", []),
                                ("file:///home/me/show", []), ("show/", [])):
            channel = self.published(
                self.reference({**PERFECT, "PodcastReference": location}), *ALL[2:], warnings="" if links else NO_LINK)
            self.assertEqual(text_of(channel, "link"), links)

    def test_the_directory_has_the_prefix_of_the_caller(self):
        feed = self.feed(rss(element("title", "t"), element("description", "d"),
                             '<orvane:category text="o"/><acme:category text="a"/>',
                             element("acme:image", href="https://a.example/p.png")).replace(
                                 b"<rss ", b'<rss xmlns:acme="urn:acme" '))
        channel = self.published(feed, *ALL, "--directory", "acme=urn:acme")
        (category,) = channel.getElementsByTagNameNS("urn:acme", "category")
        self.assertEqual((category.nodeName, category.getAttribute("text")), ("acme:category", "o"))
        self.assertEqual(channel.getElementsByTagName("acme:image")[0].getAttribute("href"), "https://a.example/p.png")
        self.assertNotIn(b"orvane", self.publish(feed, *ALL, "--directory", "acme=urn:acme", "-").stdout)

    def test_a_source_may_come_on_standard_input(self):
        self.write("a.mp3", b"12345")
        source = plistlib.dumps({**PERFECT, "Episodes": [{"EpisodeName": "e", "EpisodeReference": "a.mp3",
                                                          "EpisodeDate": datetime(2026, 5, 4), "EpisodeUUID": "u"}]})
        (entry,) = self.items("-", "--base", BASE, *ALL, stdin=source)
        self.assertEqual(entry.getElementsByTagName("enclosure")[0].getAttribute("url"), f"{BASE}/a.mp3")

    def test_what_is_missing_is_told(self):
        self.write("here.xyz", b"1")
        channel = self.published(
            self.reference({"PodcastName": "t", "Episodes": [
                *[{"EpisodeName": f"n{number}", "EpisodeUUID": f"u{number}"} for number in range(5)],
                {"EpisodeReference": "here.xyz", "EpisodeDate": datetime(2026, 5, 4)},
                {"EpisodeName": "gone", "EpisodeReference": "gone.mp3", "EpisodeDate": datetime(2026, 5, 4)},
                {"EpisodeName": "out", "EpisodeReference": "/etc/passwd", "EpisodeDate": datetime(2026, 5, 4)}]}),
            "--base", BASE,
            warnings="qel-publish: warning: the show has no description\n" + NO_LINK +
                     "qel-publish: warning: the show has no poster\n"
                     'qel-publish: warning: no date: "n0", "n1", "n2" and 2 more\n'
                     'qel-publish: warning: no media: "n0", "n1", "n2" and 2 more\n'
                     "qel-publish: warning: no title: episode 6\n"
                     "qel-publish: warning: no type, and the extension tells none: episode 6\n"
                     "qel-publish: warning: the file cannot be read: No such file or directory: "
                     f'"gone" ({self.path("gone.mp3")})\n'
                     'qel-publish: warning: no length: "gone"\n'
                     f"qel-publish: warning: left out, since it does not lie in {self.directory}/: "
                     '"out" (/etc/passwd)\n'
                     'qel-publish: warning: no guid, for want of a uuid: "out"\n' + NO_LANGUAGE + NO_SELF,
            status=1)
        self.assertEqual(len(channel.getElementsByTagName("item")), 8)
        self.assertEqual(len(channel.getElementsByTagName("enclosure")), 2)

    def test_a_file_that_is_missing_is_something_to_look_at(self):
        for key, gone in (("EpisodeReference", '"e"'), ("EpisodePosterReference", 'the poster of "e"')):
            self.write("a.mp3", b"12345")
            source = self.show({"EpisodeName": "e", "EpisodeUUID": "u", "EpisodeDate": datetime(2026, 5, 4),
                                "EpisodeReference": "a.mp3", "EpisodeFileSize": 5, key: "gone.xyz",
                                "EpisodeType": "audio/mpeg"})
            (entry,) = self.items(*source, "-b", BASE, status=1, warnings="qel-publish: warning: the file cannot be "
                                  f"read: No such file or directory: {gone} ({self.path('gone.xyz')})\n")
            self.assertIn(f"{BASE}/gone.xyz", entry.toxml())

    def test_users_in_urls_are_told(self):
        private = "https://me:secret@a.example/1.mp3"
        bundle = self.bundle()
        whole = plistlib.loads((bundle / "Info.plist").read_bytes())
        told = ("qel-publish: warning: Info.plist remembers a URL with a user or a password: "
                "do not upload that file\n")
        for podcast, episode, warnings in (
                ({"PodcastOrigin": private}, {}, told), ({"PodcastPosterOrigin": private}, {}, told),
                ({}, {"EpisodeOrigin": private}, told), ({}, {"EpisodePosterOrigin": private}, told),
                ({"PodcastOrigin": "https://a.example/@x?y@z"}, {"EpisodeOrigin": "me@a.example"}, "")):
            first, *others = whole["Episodes"]
            (bundle / "Info.plist").write_bytes(plistlib.dumps(
                {**whole, **podcast, "Episodes": [*others, {**first, **episode}]}))
            feed = self.write("lantern.podcast/feed.xml", rss(element("title", "t"), element("description", "d"),
                                                              "<image><url>Posters/Podcast.png</url></image>"))
            for source in (bundle, bundle / "Info.plist", "lantern.podcast/Info.plist", feed.as_uri()):
                self.published(source, "-b", BASE, *ALL, warnings=warnings)
            self.assertNotIn(b"remembers", self.publish(bundle / "Info.plist", *ALL, "-").stderr)
        self.published(*self.show({"EpisodeName": "e", "EpisodeUUID": "u", "EpisodeDate": datetime(2026, 5, 4),
                                   "EpisodeReference": private, "EpisodeFileSize": 5}),
                       warnings="qel-publish: warning: its URL has a user or a password, which all can read in the "
                                'feed: "e"\n')


class WrongUseTest(PublishTestCase):
    def assertWrong(self, message, *arguments):
        self.assertEqual(self.publish(*arguments),
                         Result(2, b"", f"qel-publish: {message}; see 'qel-publish --help'\n".encode()))

    def test_words(self):
        self.assertWrong("SOURCE and FEED are missing")
        self.assertWrong("FEED is missing", "a.plist")
        self.assertWrong("'c' is one word too many", "a.plist", "b", "c")
        self.assertWrong("unrecognized option '--nope'", "--nope", "a.plist", "b")

    def test_values(self):
        for option, values in {
                "base": ("", "media", "/media", "ftp://a.example/", "https://a.example/?q", "https://a.example/#f"),
                "link": ("", "a.example", "file:///a", "https://a b/"),
                "self": ("", "feed.xml"),
                "language": ("", "-", "en_US", "1a", "en-", "e--n", "ü"),
                "directory": ("", "acme", "acme=", "=urn:x", "a:b=urn:x", "dc=urn:x", "atom=urn:x")}.items():
            for value in values:
                self.assertWrong(f"'{value}' is no value of option '--{option}'", f"--{option}={value}", "a.plist", "b")

    def test_the_source_itself_is_no_feed(self):
        source = self.reference()
        os.link(source, self.path("other.plist"))
        bundle = self.bundle()
        for show, feed in ((source, source), (source, self.path("other.plist")), (bundle, bundle / "Info.plist")):
            before = Path(feed).read_bytes()
            self.assertWrong(f"'{feed}' is the source itself", show, feed)
            self.assertEqual(Path(feed).read_bytes(), before)
        feed = self.write("a b.xml", rss(element("title", "t")))
        before = feed.read_bytes()
        self.assertWrong(f"'{feed}' is the source itself", feed.as_uri(), feed)
        self.assertEqual(feed.read_bytes(), before)

    def test_a_file_of_the_show_is_no_feed(self):
        bundle = self.bundle()
        self.path("link.xml").symlink_to(bundle / "first-light.wav")
        media = self.write("media.wav", "media")
        reference = self.reference({"Episodes": [{"EpisodeReference": "media.wav"}]})
        for show, feed in ((bundle, bundle / "first-light.wav"), (bundle, "link.xml"), (reference, "media.wav"),
                           (bundle, bundle / "Posters" / "Podcast.png")):
            for options in ((), ("--base", BASE)):
                before = self.path(feed).read_bytes()
                self.assertWrong(f"'{feed}' is a file of the show", *options, show, feed)
                self.assertEqual(self.path(feed).read_bytes(), before)
        self.assertEqual(media.read_text(encoding="utf-8"), "media")


class OutputTest(PublishTestCase):
    def setUp(self):
        super().setUp()
        self.source = self.show()

    def assertPublished(self, feed, **options):
        self.assertEqual(self.publish(*self.source, feed, **options), Result(0, b"", b""))

    def assertNotPublished(self, result, status, pattern):
        self.assertEqual((result.status, result.stdout), (status, b""))
        self.assertRegex(result.stderr.decode(), rf"\Aqel-publish: {pattern}\n\Z")

    def test_a_file_is_replaced_in_one_step(self):
        feed = self.write("feed.xml", "old")
        feed.chmod(0o640)
        with open(feed, encoding="utf-8") as reader:
            self.assertPublished(feed)
            self.assertEqual(reader.read(), "old")
        self.assertEqual(without_publication_date(feed.read_bytes()),
                         without_publication_date(self.publish(*self.source, "-").stdout))
        self.assertTrue(feed.read_bytes().endswith(b"</rss>\n"))
        self.assertEqual(feed.stat().st_mode & 0o777, 0o640)
        self.assertEqual(sorted(os.listdir(self.directory)), ["feed.xml", "reference.plist"])

    def test_a_link_stays_and_its_file_is_replaced(self):
        self.path("www").mkdir()
        self.path("feed.xml").symlink_to("www/show.xml")
        for _ in range(2):  # dangling at first
            self.assertPublished("feed.xml")
            self.assertTrue(self.path("feed.xml").is_symlink())
            self.assertFalse(self.path("www/show.xml").is_symlink())
            self.assertIn(b"</rss>", self.path("www/show.xml").read_bytes())
            self.write("www/show.xml", "old")

    def test_a_fifo_is_written_itself(self):
        fifo = self.path("fifo")
        os.mkfifo(fifo)
        reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
        self.addCleanup(os.close, reader)
        self.assertPublished(fifo)
        self.assertIn(b"</rss>", os.read(reader, 1 << 16))

    def test_standard_output_is_appended_to(self):
        for name in ("-", "/dev/stdout"):
            log = self.write("log", "before\n")
            with open(log, "ab") as output:
                result = self.publish(*self.source, name, stdout=output)
            self.assertEqual((result.status, result.stderr), (0, b""))
            self.assertRegex(log.read_bytes(), rb"(?s)\Abefore\n<\?xml.*</rss>\n\Z")

    def test_failing_writes_are_failures(self):
        for feed, cause in (("/dev/full", "No space left on device"), (self.directory, "Is a directory"),
                            ("missing/feed.xml", "No such file or directory")):
            result = self.publish(*self.source, feed)
            self.assertNotPublished(result, 1, re.escape(f"cannot write '{feed}': {cause}"))
        with open("/dev/full", "wb") as full:
            result = self.publish(*self.source, "-", stdout=full)
        self.assertEqual((result.status, result.stderr),
                         (1, b"qel-publish: cannot write '-': No space left on device\n"))

    def test_a_full_disk_leaves_the_old_feed(self):
        feed = self.write("feed.xml", "old")
        result = self.publish(*self.source, feed, env=counting_from_start("qel-publish"),
                              prefix=("/bin/sh", "-c", 'ulimit -f 0; exec "$0" "$@"'))
        self.assertNotPublished(result, 1, f"cannot write '{feed}': File too large")
        self.assertEqual(feed.read_text(encoding="utf-8"), "old")
        self.assertEqual(sorted(os.listdir(self.directory)), ["feed.xml", "reference.plist"])

    def test_a_source_that_cannot_be_loaded_leaves_the_old_feed(self):
        feed = self.write("feed.xml", "old")
        server = self.server()
        missing = server.url("/missing.xml")
        for source, pattern in (
                ("nowhere.plist", "'nowhere.plist' is no podcast: neither the URL of a feed nor a reference file "
                                  r"\(.plist\) or a bundle \(.podcast\) that can be read"),
                (self.write("bad.plist", "<plist><dict>"), "'.*/bad.plist' is no podcast: .*"),
                ("-", "'-' is no podcast: .*"),
                (missing, f"cannot load '{missing}': .+"),
                (self.feed("<html/>", "page.html"),
                 "cannot load 'file://.*/page.html': The feed was neither RSS nor Atom")):
            self.assertNotPublished(self.publish(source, feed), 2, pattern)
            self.assertEqual(feed.read_text(encoding="utf-8"), "old")


if __name__ == "__main__":
    unittest.main()
