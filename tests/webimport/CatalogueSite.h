#pragma once

#include "LocalHttpServer.h"

#include <QByteArray>
#include <QString>

// The local catalogue of the parser tests: one LocalHttpServer that answers as the on-line
// stamp catalogue, a shop's XML service and a plain web shop would, and as hostile sites do.
// Nothing reaches the network. Paths and what they give:
//
//   catalogue (Colnect-like, JSON-like texts)
//     /colnect/list/ok            two stamps: [["IMG1","Penny Black","101"],["IMG2","Two Pence Blue","102"]]
//                                 (IMGn: the site's /img/stamp.png)
//     /colnect/list/empty         "[]"
//     /colnect/list/no            "No items match"
//     /colnect/list/gone          "Collector Not Found"
//     /colnect/item/7             a detail of three groups: ["a","b",null,"c",null,"d","e"]
//     /colnect/item/silent        a detail whose only row is "silent" (the test parsers then report nothing)
//     /colnect/fields/st          the field list ["Name","Name En","Year","Name En"]
//     /colnect/fields/tiny        "[]": too short to be a list
//   item pages (the catalogue's one Location hop)
//     /page/7                     302 to the absolute address of /target/7
//     /page/rel                   302 to the relative "../target/7"
//     /page/file                  302 to file:///etc/hostname (not to be read)
//     /page/none                  200 without Location
//     /target/7                   the page: <country>Chile</country><theme>Birds</theme>
//                                 <desc><dd>First<br />Second</dd></desc>
//   shop (Amazon-like, XML)
//     /amazon/list                <Items> with two <Item>s (Title, Image, ASIN)
//     /amazon/item                one item's <Detail> (Title, Links, imgUrl2, imgUrl10, Description)
//     /xml/malformed              XML cut off in the middle
//     /xml/laughs                 the "billion laughs" entity expansion
//   reviews
//     /reviews/35, /reviews/349   pages saying "Rating: 3.5 of 5" and "Rating: 3.49 of 5"
//     /reviews/none               a page without a rating
//   pictures
//     /img/stamp.png              a 7 x 5 PNG
//     /img/other.png              a 3 x 3 PNG
//     /img/giant.png              a small PNG whose header claims 20000 x 20000 pixels
//   hostile and failing answers
//     /slow                       the answer after delayMs (3 s): longer than a shortened time-out
//     /status/404, /status/500    errors
//     /redirect                   302 to /colnect/list/ok: a search does not follow it
//     /endless                    a body that never ends
//     /oversized                  a body of 17 MiB (above the 16 MiB of a text answer)
//     /announced                  a small body announcing 200 MiB
//   plain web shop (for the HTML host)
//     /html/list, /html/item      short pages
//
// Every request is logged with its headers (requestDetails()); answers whose connection the
// client closed before their body's end are listed by cutShort().
class CatalogueSite : public LocalHttpServer
{
public:
    static constexpr int kSlowMs = 3000;

    CatalogueSite()
    {
        const QByteArray img = (origin() + "/img/stamp.png").toUtf8();
        setFile("/colnect/list/ok", "application/json",
                "[[\"" + img + "\",\"Penny Black\",\"101\"],[\"" + img + "\",\"Two Pence Blue\",\"102\"]]");
        setFile("/colnect/list/empty", "application/json", "[]");
        setFile("/colnect/list/no", "text/plain", "No items match");
        setFile("/colnect/list/gone", "text/plain", "Collector Not Found");
        setFile("/colnect/item/7", "application/json", "[\"a\",\"b\",null,\"c\",null,\"d\",\"e\"]");
        setFile("/colnect/item/silent", "application/json", "[\"silent\"]");
        setFile("/colnect/fields/st", "application/json", "[\"Name\",\"Name En\",\"Year\",\"Name En\"]");
        setFile("/colnect/fields/tiny", "application/json", "[]");

        setAnswer("/page/7", redirect((origin() + "/target/7").toUtf8()));
        setAnswer("/page/rel", redirect("../target/7"));
        setAnswer("/page/file", redirect("file:///etc/hostname"));
        setFile("/page/none", "text/html", "<html>no hop</html>");
        setFile("/target/7", "text/html",
                "<html><country>Chile</country><theme>Birds</theme><desc><dd>First<br />Second</dd></desc></html>");

        setFile("/amazon/list", "text/xml",
                "<?xml version=\"1.0\"?><Items><Item><Title>Stamps of the World</Title><Image>" + img
                    + "</Image><ASIN>B01</ASIN></Item><Item><Title>Postal History</Title><Image>" + img
                    + "</Image><ASIN>B02</ASIN></Item></Items>");
        setFile("/amazon/item", "text/xml",
                "<?xml version=\"1.0\"?><Detail><Title>Stamps of the World</Title>"
                "<Links>https://shop.example/dp/B01%3Ftag%3Dx</Links>"
                "<imgUrl2>"
                    + (origin() + "/img/other.png").toUtf8() + "</imgUrl2><imgUrl10>" + img
                    + "</imgUrl10><Description>&lt;b&gt;Big&lt;/b&gt; book</Description></Detail>");
        setFile("/xml/malformed", "text/xml", "<?xml version=\"1.0\"?><Items><Item><Title>cut");
        setFile("/xml/laughs", "text/xml", billionLaughs());

        setFile("/reviews/35", "text/html", "<p>Rating: 3.5 of 5</p>");
        setFile("/reviews/349", "text/html", "<p>Rating: 3.49 of 5</p>");
        setFile("/reviews/none", "text/html", "<p>No reviews yet</p>");

        setFile("/img/stamp.png", "image/png", png(7, 5));
        setFile("/img/other.png", "image/png", png(3, 3));
        setFile("/img/giant.png", "image/png", pngClaiming(20000, 20000));

        Answer slow;
        slow.contentType = "application/json";
        slow.body = "[[\"\",\"Late\",\"1\"]]";
        slow.delayMs = kSlowMs;
        setAnswer("/slow", slow);
        Answer missing;
        missing.status = 404;
        missing.body = "missing";
        setAnswer("/status/404", missing);
        Answer broken;
        broken.status = 500;
        broken.body = "broken";
        setAnswer("/status/500", broken);
        setAnswer("/redirect", redirect((origin() + "/colnect/list/ok").toUtf8()));
        Answer endless;
        endless.body = QByteArray(64 * 1024, 'x');
        endless.endlessIntervalMs = 0;
        setAnswer("/endless", endless);
        Answer oversized;
        oversized.body = QByteArray(17 * 1024 * 1024, 'y');
        setAnswer("/oversized", oversized);
        Answer announced;
        announced.body = "[]";
        announced.announcedLength = 200LL * 1024 * 1024;
        announced.closeShort = true;
        setAnswer("/announced", announced);

        setFile("/html/list", "text/html", "<html><body>list</body></html>");
        setFile("/html/item", "text/html", "<html><body>item</body></html>");
    }

    static Answer redirect(const QByteArray &location)
    {
        Answer a;
        a.status = 302;
        a.contentType = "text/html";
        a.body = "moved";
        a.location = location;
        return a;
    }

    static QByteArray billionLaughs()
    {
        QByteArray doc = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol0 \"lol\">";
        for (int i = 1; i < 10; ++i) {
            doc += "<!ENTITY lol" + QByteArray::number(i) + " \"";
            for (int j = 0; j < 10; ++j)
                doc += "&lol" + QByteArray::number(i - 1) + ";";
            doc += "\">";
        }
        return doc + "]><Items><Item><Title>&lol9;</Title></Item></Items>";
    }
};
