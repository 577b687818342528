#!/usr/bin/env python3
"""The screen generator's --check fails on a copy of the repository whose generated files were
edited by hand, lost, or left behind, and names each file; on an untouched copy it passes."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))


class ScreenTemplatesCheck(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        for folder in ("content", os.path.join("tools", "screens")):
            shutil.copytree(os.path.join(SOURCE, folder), os.path.join(self.root, folder))

    def tearDown(self):
        shutil.rmtree(self.root)

    def check(self):
        tool = os.path.join(self.root, "tools", "screens", "economy_screens.py")
        run = subprocess.run([sys.executable, tool, "--check"], capture_output=True, text=True)
        return run.returncode, run.stdout

    def test_an_untouched_copy_passes(self):
        self.assertEqual(self.check(), (0, ""))

    def test_each_file_out_of_step_is_named(self):
        ui = os.path.join(self.root, "content", "templates", "ui")
        with open(os.path.join(ui, "LevelFail.json"), encoding="utf-8") as f:
            edited = f.read().replace('"delay": 0.8', '"delay": 0.9')
        with open(os.path.join(ui, "LevelFail.json"), "w", encoding="utf-8") as f:
            f.write(edited)
        os.remove(os.path.join(ui, "FocusRing.json"))
        with open(os.path.join(ui, "Gone.json"), "w", encoding="utf-8") as f:
            json.dump({"generated": "by tools/screens/economy_screens.py", "version": 1, "kind": "template",
                       "root": {"name": "Gone"}}, f)
        code, out = self.check()
        self.assertEqual(code, 1)
        self.assertIn("content/templates/ui/LevelFail.json: differs from what the generator writes", out)
        self.assertIn("content/templates/ui/FocusRing.json: missing", out)
        self.assertIn("content/templates/ui/Gone.json: marked as generated, but the generator no longer writes it", out)
        self.assertNotIn("Title.json", out)


if __name__ == "__main__":
    unittest.main()
