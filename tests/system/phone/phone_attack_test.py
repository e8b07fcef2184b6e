"""The phone service under a few attackers, against the real camwriter:
slow half-requests from five addresses and password guesses from another,
while the owner's phone logs in, lists, downloads and logs in again. The
phone's requests are all answered, the attackers' connections are dropped,
and the guesser is slowed on its own."""
import unittest

import bbtest
import phoneattack
import phonetest

ATTACKERS = ["127.0.0.%d" % n for n in range(2, 7)]
GUESSER = "127.0.0.7"


class UnderAttack(unittest.TestCase):
    def setUp(self):
        self.pb = phonetest.PhoneBoard(speed=5)
        self.addCleanup(self.pb.close)
        self.peer, self.phone = self.pb.peer, self.pb.phone
        self.peer.stream_stops()
        self.peer.stopped_by_recorder()
        self.assertEqual(self.phone.login().status, 200)
        self.pb.recording_settled()
        self.assertEqual(self.phone.get("/setcommand", command="recstop").status, 200)

    def test_the_owner_is_served_while_a_few_addresses_attack(self):
        slow = phoneattack.SlowRequests(self.pb.port, ATTACKERS)
        self.addCleanup(slow.stop)
        guesser = phoneattack.Guesser(self.pb.port, GUESSER)
        self.addCleanup(guesser.stop)
        # The attack is under way: the guesser is slowed, the attackers'
        # connections are being dropped.
        self.assertTrue(bbtest.wait_for(lambda: guesser.answered >= 9 and slow.ended >= 300, 60.0),
                        "guesses %d, ended %d" % (guesser.answered, slow.ended))
        self.assertIn("failed logins from %s" % GUESSER, self.pb.logs())
        for round_ in range(3):
            # A new login each round, as a phone that was away logs in again.
            self.phone.cookie = None
            r = self.phone.login()
            self.assertEqual(r.status, 200, round_)
            self.assertIsNotNone(self.phone.cookie, round_)
            r = self.phone.get("/getfilelist", type=0, thumb=0)
            self.assertEqual(r.status, 200, round_)
            name = dict(dict(r.json())["list"][0])["filename"]
            r = self.phone.get("/filedownload", path="/mnt/mmc/INF", name=name)
            self.assertEqual(r.status, 200, round_)
            with open(self.pb.board.path("/mnt/mmc/INF/" + name), "rb") as f:
                self.assertTrue(r.body == f.read(), round_)
        # Past an address's few connections the rest are refused at once;
        # the few are dropped when their request does not come in time, and
        # go on being dropped.
        self.assertIn("holds 8 connections", self.pb.logs())
        self.assertGreater(slow.refused, 0)
        dropped = slow.dropped
        self.assertTrue(bbtest.wait_for(lambda: slow.dropped >= dropped + 5 * 8, 30.0), slow.dropped)
        self.assertIsNone(self.pb.recorder.proc.poll())


if __name__ == "__main__":
    unittest.main()
