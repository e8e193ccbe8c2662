// What the poll tests share beside the module test fixture: polls seeded into the region's SQLite file with sqlite3 (the definition
// record inserted, the vote fields added to the vote table the module
// built), read back the same way.
#ifndef POLLTESTSUPPORT_H
#define POLLTESTSUPPORT_H

#include "OXAModuleTestFixture.h"
#include "OXAStringID.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

// A poll to seed: its questions (post argument, responses) and the
// definition's other columns as SQL literals (defaults: active, bars 500 by
// 15, total votes, the eight default colours).
struct PollSeed
{
    std::string name = "Lunch";
    std::string owner = "Admin";
    std::vector<std::pair<std::string, std::vector<std::string>>> questions;
    std::map<std::string, std::string> columns;
    // Leaves the vote table without records (as the administration makes
    // it), not with the tally record a first tally adds.
    bool withoutRecords = false;
};

class PollTest : public OXAModuleTest
{
protected:
    static std::string Quoted(const std::string& text_i)
    {
        std::string quoted = "'";
        for (char c : text_i)
            quoted += c == '\'' ? std::string("''") : std::string(1, c);
        return quoted + "'";
    }
    // The vote field of a response, as the module names it.
    static std::string Field(const std::string& postArgument_i, const std::string& response_i)
    {
        return postArgument_i + "_OXA_" + std::to_string(OXAStringID(response_i.c_str(), kOXAIgnoreCase).GetID());
    }
    static std::string VoteTable(int id_i) { return "__OXADB__Poll" + std::to_string(id_i) + "__"; }

    // A field name as its column: bytes other than letters, digits, "_"
    // and "-" become "_".
    static std::string Column(const std::string& field_i)
    {
        std::string column;
        for (char c : field_i)
            column += (isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-') ? c : '_';
        return "\"" + column + "\"";
    }

    // Seeds the poll; its definition's "OXAIDFIELD" (0 when seeding failed).
    int Seed(const PollSeed& seed_i)
    {
        // The first poll tag builds the definition table.
        myHost.RunPage("<oxaPoll mode=\"tally\" name=\"(none)\">");
        std::map<std::string, std::string> columns = {
            {"Active", "1"},           {"TallyMethod", "0"},       {"BarGraphLength", "500"},
            {"BarGraphWidth", "15"},   {"IPProtection", "0"},      {"MaximumIPsRetained", "0"},
            {"CookieProtection", "0"}, {"CookieExpiration", "0"},  {"ColorCycle", "0"},
            {"ColorCycleMethod", "0"}, {"Color1", "'Red'"},        {"Color2", "'Blue'"},
            {"Color3", "'Green'"},     {"Color4", "'Yellow'"},     {"Color5", "'Orange'"},
            {"Color6", "'Purple'"},    {"Color7", "'Black'"},      {"Color8", "'White'"},
        };
        std::string arguments, responses;
        for (size_t i = 0; i < seed_i.questions.size(); ++i) {
            arguments += (i ? "_,_" : "") + seed_i.questions[i].first;
            responses += i ? "_,_" : "";
            for (size_t j = 0; j < seed_i.questions[i].second.size(); ++j)
                responses += (j ? "_=_" : "") + seed_i.questions[i].second[j];
        }
        columns["PostArgumentNames"] = Quoted(arguments);
        columns["ResponseNames"] = Quoted(responses);
        columns["PollName"] = Quoted(seed_i.name);
        columns["Username"] = Quoted(seed_i.owner);
        for (const auto& column : seed_i.columns)
            columns[column.first] = column.second;
        std::string names, values;
        for (const auto& column : columns) {
            names += (names.empty() ? "" : ", ") + column.first;
            values += (values.empty() ? "" : ", ") + column.second;
        }
        if (!Execute("INSERT INTO __OXADB__PollDefs__ (" + names + ") VALUES (" + values + ")"))
            return 0;
        const std::vector<std::string> ids =
            Query("SELECT MAX(OXAIDFIELD) FROM __OXADB__PollDefs__");
        const int id = ids.empty() ? 0 : std::atoi(ids[0].c_str());

        // A first tally builds the vote table with its tally record; the
        // vote fields come after it, as when a poll gains a response late.
        const std::string tally = "<oxaPoll mode=\"tally\" name=\"" + seed_i.name + "\" username=\"" +
                                  seed_i.owner + "\">";
        myHost.RunPage(tally);
        const std::string type = ColumnType(VoteTable(id), "VoteCount");
        for (const auto& question : seed_i.questions)
            for (const std::string& response : question.second)
                if (!Execute("ALTER TABLE " + VoteTable(id) + " ADD COLUMN " + Column(Field(question.first, response)) +
                             " " + type))
                    return 0;
        if (seed_i.withoutRecords && !Execute("DELETE FROM " + VoteTable(id)))
            return 0;
        return id;
    }

    // Sets columns of the tally record ("VoteCount=3, Q1_OXA_...=2").
    bool SetTally(int id_i, const std::string& assignments_i)
    {
        return Execute("UPDATE " + VoteTable(id_i) + " SET " + assignments_i + " WHERE IPAddress='DefinitionRecord'");
    }
    // A column of the tally record.
    std::string Tally(int id_i, const std::string& column_i)
    {
        const std::vector<std::string> rows = Query("SELECT " + Column(column_i) + " FROM " + VoteTable(id_i) +
                                                    " WHERE IPAddress='DefinitionRecord'");
        return rows.size() == 1 ? rows[0] : "(" + std::to_string(rows.size()) + " tally records)";
    }

    // A post of the fields to the collect page; the page's body.
    std::string Vote(const std::string& tag_i, const OXAModuleTestRequest::Fields& fields_i,
                     const std::string& address_i = "192.0.2.10")
    {
        myHost.Request().method = "POST";
        myHost.Request().postFields = fields_i;
        myHost.Request().clientAddress = address_i;
        myLastPage = myHost.RunPage(tag_i);
        myHost.Request().postFields.clear();
        return myLastPage.body;
    }

    OXAModuleTestPage myLastPage;

private:

    std::string ColumnType(const std::string& table_i, const std::string& column_i)
    {
        for (const std::string& row : Query("PRAGMA table_info(" + table_i + ")")) {
            // cid|name|type|notnull|default|pk
            const size_t first = row.find('|');
            const size_t second = row.find('|', first + 1);
            const size_t third = row.find('|', second + 1);
            if (row.substr(first + 1, second - first - 1) == column_i)
                return row.substr(second + 1, third - second - 1);
        }
        ADD_FAILURE() << "no column " << column_i << " in " << table_i;
        return "INTEGER";
    }
};

#endif
