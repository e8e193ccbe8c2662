"""The file I/O module through a real Apache on 127.0.0.1 (started as root
with User and Group when the tests run as root): pages in the region "/site/"
read and change real files there, the bytes on disk are checked after every
change, and every refused location leaves the disk as it was."""

import os
import random
import re
import shutil
import time

from oxa_e2e import PageCase, ServerTestCase, main, region_preferences, run_page_cases

MODULE_FILE = "oxamodule-fileio.so"
TAGS = ["oxaGetFileInfo", "oxaIncludeFile", "oxaModifyFile", "oxaModifyFileSystem", "oxaListFolder"]

PREFERENCES = region_preferences({"/": {}, "/site/": {}})


def error_type(body):
    """The error page's type line ("Not Authorized"); None when the page ran."""
    found = re.search(rb'errorBugIcon">\r\n\t\t([^\r]*)\r\n', body)
    return found.group(1).decode("latin-1") if found else None


class SiteCase(ServerTestCase):
    """The region folder "site" (the children's), refilled for every test,
    and a folder "other" beside it that no page may reach."""

    def setUp(self):
        self.site = self.server.hand_to_children("site")
        for name in os.listdir(self.site):
            path = os.path.join(self.site, name)
            if os.path.isdir(path) and not os.path.islink(path):
                shutil.rmtree(path)
            else:
                os.unlink(path)
        self.put("site/top.txt", b"top")
        self.put("site/data/list.txt", b"listed")
        self.put("other/secret.txt", b"secret")
        os.symlink(os.path.join(self.server.document_root, "other"), os.path.join(self.site, "escape"))
        self.server.hand_to_children("site")

    def put(self, relative, data):
        path = os.path.join(self.server.document_root, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as file:
            file.write(data)
        return path

    def disk(self, relative):
        with open(os.path.join(self.server.document_root, relative), "rb") as file:
            return file.read()

    def snapshot(self):
        """Every item below the document root but the pages, links unfollowed."""
        items = {}
        for folder, names, files in os.walk(self.server.document_root):
            for name in names + files:
                path = os.path.join(folder, name)
                if name.endswith(".oxa"):
                    continue
                if os.path.islink(path):
                    items[path] = "link " + os.readlink(path)
                elif os.path.isdir(path):
                    items[path] = "folder"
                else:
                    with open(path, "rb") as file:
                        items[path] = file.read()
        return items

    pages_written = 0

    def page(self, source, path=None):
        """Runs the source as a page of its own (the server may keep a page
        it read within the same second)."""
        SiteCase.pages_written += 1
        path = path or f"/site/page{SiteCase.pages_written}.oxa"
        self.server.write_page(path.lstrip("/"), source)
        return self.server.request("GET", path)



class FileIO(SiteCase):
    server_options = {"servers": 2, "preferences": PREFERENCES}

    def test_reading(self):
        self.put("site/tags.txt", b'[<oxaGetFileInfo info="Exists" fileLocation="top.txt">]')
        self.put("site/empty.txt", b"")
        self.server.hand_to_children("site")
        run_page_cases(self, self.server, [
            PageCase("relative", '<oxaIncludeFile fileLocation="data/list.txt">', path="/site/a.oxa",
                     body="listed"),
            PageCase("climbing", '<oxaIncludeFile fileLocation="../top.txt">', path="/site/sub/b.oxa",
                     body="top"),
            PageCase("absolute", '<oxaIncludeFile fileLocation="/site/data/list.txt">', path="/site/c.oxa",
                     body="listed"),
            PageCase("tags in the file run", '<oxaIncludeFile fileLocation="tags.txt">', path="/site/d.oxa",
                     body="[True]"),
            PageCase("empty file", '(<oxaIncludeFile fileLocation="empty.txt">)', path="/site/e.oxa", body="()"),
            PageCase("missing, silent", '(<oxaIncludeFile fileLocation="no.txt" verifyFileExistence="no">)',
                     path="/site/f.oxa", body="()"),
            PageCase("missing", '<oxaIncludeFile fileLocation="no.txt">', path="/site/g.oxa",
                     body_contains=["The file specified in the &quot;fileLocation&quot; could not be opened."]),
            PageCase("size", '<oxaGetFileInfo info="size" fileLocation="data/list.txt">', path="/site/h.oxa",
                     body="6"),
            PageCase("a folder", '<oxaGetFileInfo info="IsAFolder" fileLocation="data">', path="/site/i.oxa",
                     body="True"),
        ])

    def test_a_page_that_includes_itself_stops(self):
        stopped = "The files included into one another nest deeper than allowed."
        run_page_cases(self, self.server, [
            PageCase("fixed", 'x<oxaIncludeFile fileLocation="loop.oxa">', path="/site/loop.oxa",
                     body_contains=["Infinite Loop Detected", stopped]),
            PageCase("named by the visitor", 'x<oxaIncludeFile fileLocation={oxaPathArgument name="f"}>',
                     path="/site/chosen.oxa?f=chosen.oxa", body_contains=["Infinite Loop Detected", stopped]),
            PageCase("through another file", 'y<oxaIncludeFile fileLocation="loop.oxa">', path="/site/outer.oxa",
                     body_contains=[stopped]),
        ])
        # The child that served them is free: the next page runs at once.
        self.assertEqual(self.page('<oxaIncludeFile fileLocation="top.txt">').body, b"top")

    def test_writing_and_appending(self):
        cases = [
            ('<oxaModifyFile mode="write" fileLocation="out.txt">abc</oxaModifyFile>', "site/out.txt", b"abc\r\n"),
            ('<oxaModifyFile mode="write" fileLocation="out.txt" appendCRLF="no">xyz</oxaModifyFile>',
             "site/out.txt", b"xyz"),
            ('<oxaModifyFile mode="append" fileLocation="out.txt">+</oxaModifyFile>', "site/out.txt", b"xyz+\r\n"),
            ('<oxaModifyFile mode="append" fileLocation="new/log.txt">one</oxaModifyFile>'
             '<oxaModifyFile mode="append" fileLocation="new/log.txt">two</oxaModifyFile>',
             "site/new/log.txt", b"one\r\ntwo\r\n"),
            ('<oxaModifyFile mode="write" fileLocation="top.txt">'
             '<oxaGetFileInfo info="size" fileLocation="data/list.txt"></oxaModifyFile>', "site/top.txt", b"6\r\n"),
        ]
        for source, file, data in cases:
            with self.subTest(source):
                answer = self.page(f"[{source}]")
                self.assertEqual((answer.status, answer.body), (200, b"[]"))
                self.assertEqual(self.disk(file), data)
        self.assertEqual(os.stat(os.path.join(self.site, "new/log.txt")).st_mode & 0o777, 0o600)
        self.assertEqual(os.stat(os.path.join(self.site, "new")).st_mode & 0o777, 0o700)
        self.assertEqual([name for name in os.listdir(self.site) if name.startswith(".")], [])

    def test_file_system_changes(self):
        large = random.Random(3).randbytes(5 * 1024 * 1024 + 77)
        self.put("site/large.bin", large)
        self.server.hand_to_children("site")
        steps = [
            ('<oxaModifyFileSystem mode="createFolder" itemLocation="made/deeper">', "site/made/deeper", "folder"),
            ('<oxaModifyFileSystem mode="createFile" itemLocation="made/empty.txt">', "site/made/empty.txt", b""),
            ('<oxaModifyFileSystem mode="copy" itemLocation="large.bin" targetLocation="copies/large.bin">',
             "site/copies/large.bin", large),
            ('<oxaModifyFileSystem mode="move" itemLocation="top.txt" targetLocation="moved/top.txt">',
             "site/moved/top.txt", b"top"),
            ('<oxaModifyFileSystem mode="rename" itemLocation="moved/top.txt" targetLocation="x/renamed.txt">',
             "site/moved/renamed.txt", b"top"),
            ('<oxaModifyFileSystem mode="delete" itemLocation="made">', "site/made", None),
        ]
        for source, relative, expected in steps:
            with self.subTest(source):
                answer = self.page(f"[{source}]")
                self.assertEqual((answer.status, answer.body), (200, b"[]"), answer.text)
                path = os.path.join(self.server.document_root, relative)
                if expected is None:
                    self.assertFalse(os.path.exists(path))
                elif expected == "folder":
                    self.assertTrue(os.path.isdir(path))
                else:
                    self.assertEqual(self.disk(relative), expected)
        self.assertFalse(os.path.exists(os.path.join(self.site, "top.txt")))
        self.assertFalse(os.path.exists(os.path.join(self.site, "moved/top.txt")))

    def test_listing(self):
        for name in ("index.html", "notes.TXT", ".hidden.txt"):
            self.put("site/list/" + name, b"")
        os.makedirs(os.path.join(self.site, "list/pics.txt"))
        self.server.hand_to_children("site")
        run_page_cases(self, self.server, [
            PageCase("extension in any case", '<oxaListFolder folderLocation="list" filter="*.HTML">',
                     path="/site/l1.oxa", body="index.html"),
            PageCase("files with an extension", '<oxaListFolder folderLocation="list" filter="files" filter="*.txt">',
                     path="/site/l2.oxa", body="notes.TXT"),
            PageCase("quoted folders", '<oxaListFolder folderLocation="list" filter="folders" quoteResult="yes">',
                     path="/site/l3.oxa", body='"pics.txt"'),
            PageCase("the count", '<oxaListFolder folderLocation="list" resultVariableName="n">'
                                  '|<oxaGet name="n_length">', path="/site/l4.oxa",
                     body_contains=["|3"]),
            PageCase("a file lists nothing and sets nothing",
                     '[<oxaListFolder folderLocation="top.txt">|<oxaGet name="listFolderResult_length" '
                     'defaultValue="unset">]', path="/site/l5.oxa", body="[|unset]"),
        ])

    def test_dates_go_through_the_date_and_time_tags(self):
        path = os.path.join(self.site, "top.txt")
        os.utime(path, (1709214307, 1709214307))
        digits = time.strftime("%Y%m%d%H%M%S", time.localtime(1709214307))
        by_module = self.page('<oxaGetFileInfo info="lastModifiedDate" fileLocation="top.txt" format="F">')
        direct = self.page(f'<oxaDate value="{digits}" format="F">')
        self.assertEqual(by_module.body, direct.body)
        by_module = self.page('<oxaGetFileInfo info="lastModifiedTime" fileLocation="top.txt">')
        direct = self.page(f'<oxaTime value="{digits}">')
        self.assertEqual(by_module.body, direct.body)

    def test_refused_locations_leave_the_disk_unchanged(self):
        refused = ["../other/secret.txt", "/other/secret.txt", "/other/new.txt", "data/../top.txt",
                   "../../top.txt", "escape/secret.txt", "escape/new.txt", "/", "/sitex/a.txt"]
        before = self.snapshot()
        for location in refused:
            for source in [
                f'<oxaIncludeFile fileLocation="{location}">',
                f'<oxaModifyFile mode="write" fileLocation="{location}">x</oxaModifyFile>',
                f'<oxaModifyFile mode="append" fileLocation="{location}">x</oxaModifyFile>',
                f'<oxaModifyFileSystem mode="delete" itemLocation="{location}">',
                f'<oxaModifyFileSystem mode="createFile" itemLocation="{location}">',
                f'<oxaModifyFileSystem mode="copy" itemLocation="top.txt" targetLocation="{location}">',
                f'<oxaModifyFileSystem mode="move" itemLocation="{location}" targetLocation="mine.txt">',
                f'<oxaGetFileInfo info="size" fileLocation="{location}">',
            ]:
                with self.subTest(source):
                    answer = self.page(source + "after")
                    self.assertEqual(error_type(answer.body), "Not Authorized", answer.text)
                    self.assertNotIn(b"secret", answer.body)
        self.assertEqual(self.snapshot(), before)

    def test_names_that_would_run_or_hide_are_never_written(self):
        before = self.snapshot()
        for source in [
            '<oxaModifyFile mode="write" fileLocation="pwn.oxa">x</oxaModifyFile>',
            '<oxaModifyFile mode="write" fileLocation="/site/w/pwn.PHP">x</oxaModifyFile>',
            '<oxaModifyFile mode="append" fileLocation=".htaccess">Options +ExecCGI</oxaModifyFile>',
            '<oxaModifyFile mode="append" fileLocation="data/.hidden/log.txt">x</oxaModifyFile>',
            '<oxaModifyFile mode="write" fileLocation="x.php.txt">x</oxaModifyFile>',
            '<oxaModifyFileSystem mode="createFile" itemLocation="data/x.oxamodule">',
            '<oxaModifyFileSystem mode="createFolder" itemLocation=".git">',
            '<oxaModifyFileSystem mode="rename" itemLocation="top.txt" targetLocation="top.phtml">',
            '<oxaModifyFileSystem mode="copy" itemLocation="top.txt" targetLocation="data/.htaccess">',
            '<oxaModifyFileSystem mode="move" itemLocation="top.txt" targetLocation="moved/top.shtml">',
        ]:
            with self.subTest(source):
                answer = self.page(source + "after")
                self.assertEqual(error_type(answer.body), "Not Authorized", answer.text)
                self.assertIn(b"The file name is refused", answer.body)
        self.assertEqual(self.snapshot(), before)

    def test_the_region_folder_itself_is_never_deleted(self):
        before = self.snapshot()
        for location, page in [("/site", None), ("/site/", None), (".", None), ("..", "/site/data/up.oxa")]:
            with self.subTest(location):
                answer = self.page(f'<oxaModifyFileSystem mode="delete" itemLocation="{location}">after', page)
                self.assertEqual(error_type(answer.body), "Not Authorized", answer.text)
                self.assertIn(b"The folder of the region itself cannot be deleted.", answer.body)
        self.assertEqual(self.snapshot(), before)
        # A folder inside it still goes.
        self.assertEqual(self.page('[<oxaModifyFileSystem mode="delete" itemLocation="data">]').body, b"[]")
        self.assertFalse(os.path.exists(os.path.join(self.site, "data")))


class RegionSwitch(SiteCase):
    """The switch saved through the administration pages. One child: a
    preference removed by a save is not dropped by the other children's
    reload (a matter of the core's reload, not of this module)."""

    server_options = {"servers": 1, "preferences": PREFERENCES}

    def test_region_switch_through_the_administration_pages(self):
        boxes = [(tag, "yes") for tag in TAGS if tag != "oxaModifyFile"]
        self.server.save_module_preferences(MODULE_FILE, boxes, region="/site/")
        try:
            answer = self.page('[<oxaModifyFile mode="write" fileLocation="top.txt">x</oxaModifyFile>]')
            self.assertEqual(answer.body, b"[]")
            self.assertEqual(self.disk("site/top.txt"), b"top")
            self.assertEqual(self.page('<oxaIncludeFile fileLocation="top.txt">').body, b"top")
        finally:
            self.server.save_module_preferences(MODULE_FILE, [(tag, "yes") for tag in TAGS], region="/site/")
        answer = self.page('<oxaModifyFile mode="write" fileLocation="top.txt">x</oxaModifyFile>')
        self.assertEqual(self.disk("site/top.txt"), b"x\r\n", answer.text)


if __name__ == "__main__":
    main()
