/*
 * Checks the tree of named containers and items that holds the preferences: lookup, ownership,
 * attribute text, copying and the written block. The tests build small trees on the stack, change
 * them through the container's own calls and read the result back through identifiers that ignore
 * case. Parents own their children, so pointers into a tree are good only until the entry is
 * removed or its root goes out of scope. The tests that count live objects share one static
 * counter and must reset it before they rely on it.
 */
#include "OXAPreferencesContainer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

OXAStringID Id(const char* name_i)
{
    return OXAStringID(name_i, kOXAIgnoreCase);
}

// Copies the text into a std::string before the local OXAString is destroyed, so the result
// outlives the call. The item must not be null, and the copy ends at the first NUL because it is
// built from a C string.
std::string ValueOf(const OXAPreferencesItem* item_i)
{
    OXAString value;
    item_i->GetValue(value);
    return value.GetCStringAccess();
}

// A typed container standing in for the region class: counts its live
// instances and rebuilds nothing.
class CountedContainer : public OXAPreferencesContainer
{
public:
    CountedContainer(const char* name_i, const char* attributes_i) : OXAPreferencesContainer(name_i, attributes_i)
    {
        ++ourLive;
    }
    // The override only compiles because the base destructor is virtual, and that is what makes
    // the count drop when a parent deletes the object through a base pointer.
    ~CountedContainer() override { --ourLive; }
    // One counter serves the whole test process. A test that sets it to 0 while an instance is
    // still alive leaves it at -1 once that instance dies, so a test has to set it afresh instead
    // of trusting the value it finds.
    static inline int ourLive = 0;
};

} // namespace

TEST(OXAPreferencesContainer, ItemsAreFoundByNameInAnyCase)
{
    OXAPreferencesContainer container("modules", "");
    OXAPreferencesItem* item = container.AddItem("disableAllModules", false);
    EXPECT_EQ(item, container.FindItem(Id("DisableAllModules")));
    // For an existing name the second argument is only an unused default: the item keeps the "no"
    // it was added with, although true is passed here.
    EXPECT_EQ(item, container.GetItem(Id("DISABLEALLMODULES"), true));
    EXPECT_EQ("no", ValueOf(item)) << "an existing item keeps its value";
    EXPECT_EQ(nullptr, container.FindItem(Id("enabled")));

    // Unlike FindItem, GetItem adds a missing item, spelled as in the identifier and holding the
    // given default. The explicit OXAUInt32 makes 7 a number, which is stored as the text "7"; a
    // bool is stored as "yes" or "no".
    OXAPreferencesItem* created = container.GetItem(Id("ShowUnprocessedTags"), OXAUInt32(7));
    ASSERT_NE(nullptr, created);
    EXPECT_STREQ("ShowUnprocessedTags", created->GetName().GetCStringAccess());
    EXPECT_EQ("7", ValueOf(created));
    EXPECT_EQ("yes", ValueOf(container.GetItem(Id("a"), true)));
    EXPECT_EQ("text", ValueOf(container.GetItem(Id("b"), "text")));
    EXPECT_EQ("more", ValueOf(container.GetItem(Id("c"), OXAString("more"))));
    // Five items are the first one plus the four that GetItem created. The failed FindItem for
    // "enabled" added nothing.
    EXPECT_EQ(5u, container.GetItemCount());
}

TEST(OXAPreferencesContainer, ChildrenAreNotSearchedForItems)
{
    OXAPreferencesContainer root("OXA2", "");
    // AddContainer returns the new child, so the item lands in "modules" and not in the root,
    // where the search then has to miss it.
    root.AddContainer("modules", "")->AddItem("key", "child");
    EXPECT_EQ(nullptr, root.FindItem(Id("key")));
}

TEST(OXAPreferencesContainer, DuplicateItemsAreFoundFirstToLast)
{
    // AddItem does not look for an existing name: "key" and "KEY" become two items although their
    // identifiers are equal. The lookup returns the earlier one, and the later one shows up only
    // after the first is removed.
    OXAPreferencesContainer container("c", "");
    OXAPreferencesItem* first = container.AddItem("key", "1");
    OXAPreferencesItem* second = container.AddItem("KEY", "2");
    EXPECT_EQ(first, container.FindItem(Id("key")));
    // RemoveItem takes the pointer by reference and sets it to null on success, so the caller is
    // not left holding a deleted item.
    EXPECT_TRUE(container.RemoveItem(first));
    EXPECT_EQ(nullptr, first);
    EXPECT_EQ(second, container.FindItem(Id("key")));
    EXPECT_EQ(1u, container.GetItemCount());
}

TEST(OXAPreferencesContainer, RemovingRefusesWhatItDoesNotOwn)
{
    OXAPreferencesContainer container("c", "");
    OXAPreferencesContainer other("d", "");
    OXAPreferencesItem* foreign = other.AddItem("key", "v");
    OXAPreferencesItem* none = nullptr;
    // A refusal has to leave the caller's pointer alone, since the item still lives in its real
    // owner. The comparison after it checks both: the pointer is not null and the item still
    // stands at position 0.
    EXPECT_FALSE(container.RemoveItem(foreign));
    EXPECT_EQ(other.GetItemAt(0), foreign);
    EXPECT_FALSE(container.RemoveItem(none));

    OXAPreferencesContainer* foreignChild = other.AddContainer("x", "");
    // A container is not its own child, so this must be refused as well. Deleting it here would
    // destroy an object that lives on the stack.
    OXAPreferencesContainer* self = &container;
    OXAPreferencesContainer* noChild = nullptr;
    EXPECT_FALSE(container.RemoveContainer(foreignChild));
    EXPECT_EQ(other.GetContainerAt(0), foreignChild);
    EXPECT_FALSE(container.RemoveContainer(self));
    EXPECT_EQ(&container, self);
    EXPECT_FALSE(container.RemoveContainer(noChild));
}

TEST(OXAPreferencesContainer, AdoptedChildrenAreOwnedAndDeletedWithTheirParent)
{
    CountedContainer::ourLive = 0;
    {
        // The root lives in an inner block so that its destructor has run before the last count is
        // checked.
        OXAPreferencesContainer root("OXA2", "");
        OXAPreferencesContainer* child = new CountedContainer("domains", "");
        // AddContainer sets the pointer it is given to null once it has taken ownership, so a
        // second pointer is needed to reach the child afterwards.
        OXAPreferencesContainer* kept = child;
        EXPECT_TRUE(root.AddContainer(child));
        EXPECT_EQ(nullptr, child);
        EXPECT_EQ(kept, root.GetContainerAt(0));

        // Adoption is refused for a container that is already a child, for the container itself
        // and for null. Taking the same child twice would make the parent delete it twice. The
        // refused pointer keeps its value, which tells the caller that ownership did not move.
        OXAPreferencesContainer* again = kept;
        EXPECT_FALSE(root.AddContainer(again)) << "already a child";
        EXPECT_EQ(kept, again);
        OXAPreferencesContainer* self = &root;
        EXPECT_FALSE(root.AddContainer(self));
        OXAPreferencesContainer* none = nullptr;
        EXPECT_FALSE(root.AddContainer(none));

        OXAPreferencesContainer* grandchild = new CountedContainer("domain", "name=\"a\"");
        EXPECT_TRUE(kept->AddContainer(grandchild));
        EXPECT_EQ(2, CountedContainer::ourLive);

        // A copy is passed because the call nulls its argument. The child and its grandchild both
        // die here, taking the count from 2 to 0, so kept and the grandchild must not be used
        // after this point.
        OXAPreferencesContainer* removed = kept;
        EXPECT_TRUE(root.RemoveContainer(removed));
        EXPECT_EQ(nullptr, removed);
        EXPECT_EQ(0, CountedContainer::ourLive) << "removing deletes the whole subtree";

        // Left in place on purpose: its deletion is the job of the root's destructor at the end of
        // the block.
        OXAPreferencesContainer* last = new CountedContainer("domains", "");
        root.AddContainer(last);
    }
    EXPECT_EQ(0, CountedContainer::ourLive);
}

TEST(OXAPreferencesContainer, AttributeTextIsNormalised)
{
    // Attributes are ordered by their calculated identifiers, not by the alphabet, so the expected
    // order is worked out here and not written down as fixed text.
    const OXAUInt32 idA = OXAStringID::CalculateID("a=\"1\"", kOXAIgnoreCase);
    const OXAUInt32 idB = OXAStringID::CalculateID("b=\"2\"", kOXAIgnoreCase);
    const std::string ascending = idA < idB ? " a=\"1\" b=\"2\"" : " b=\"2\" a=\"1\"";
    // The text is split at TABs, empty pieces are dropped, and each remaining piece is written
    // with one blank before it. Blanks do not split and are kept, so a piece that starts with a
    // blank comes out with two. Pieces that differ only in case count as one: a="1" and A="1"
    // leave the first spelling.
    struct {
        const char* text;
        std::string normalised;
    } cases[] = {
        {"", ""},
        {"\t\t", ""},
        {"name=\"Default Domain\"", " name=\"Default Domain\""},
        {"\tname=\"a\"\t", " name=\"a\""},
        {" name=\"a\" ", "  name=\"a\" "},
        {"a=\"1\"\tb=\"2\"", ascending},
        {"b=\"2\"\ta=\"1\"", ascending},
        {"a=\"1\"\tA=\"1\"", " a=\"1\""},
    };
    for (auto& c : cases) {
        OXAPreferencesContainer container("c", c.text);
        EXPECT_EQ(c.normalised, container.GetAttributesList().GetString().GetCStringAccess()) << c.text;
        // The static function gives the identifier of the normalised text without building a
        // container, so a search can compare it with the identifier of a child's list.
        EXPECT_EQ(OXAStringID(c.normalised.c_str(), kOXAIgnoreCase),
                  OXAPreferencesContainer::ProcessAttributesList(c.text));
    }
}

TEST(OXAPreferencesContainer, AttributesAreReadByName)
{
    // The "=" must follow the name directly and a quote must follow the "=", with a closing quote
    // behind it. All quotes at both ends of the value are stripped, not just one pair: ""x"" gives
    // x, and "say "hi"" gives say "hi, which loses its last inner quote too.
    struct {
        const char* list;
        const char* name;
        OXAUInt32 index;
        bool found;
        const char* value;
    } cases[] = {
        {"name=\"Default Domain\"", "name", 0, true, "Default Domain"},
        {"name=\"Default Domain\"", "NAME", 0, true, "Default Domain"},
        {"name=\"Default Domain\"", "name", 1, false, ""},
        {"name=\"\"x\"\"", "name", 0, true, "x"},
        {"name=\"say \"hi\"\"", "name", 0, true, "say \"hi"},
        {"name=\"\"", "name", 0, true, ""},
        {"name=bare", "name", 0, false, ""},
        {"name= \"x\"", "name", 0, false, ""},
        {"name =\"x\"", "name", 0, false, ""},
        {"name=\"x", "name", 0, false, ""},
        {"path=\"/\"", "name", 0, false, ""},
        {"name", "name", 0, false, ""},
        {"", "name", 0, false, ""},
    };
    for (auto& c : cases) {
        OXAPreferencesContainer container("c", c.list);
        // A start value that no case expects shows that a failed read leaves the output untouched.
        OXAString value("unchanged");
        EXPECT_EQ(c.found, container.GetAttribute(c.name, c.index, value)) << c.list;
        EXPECT_STREQ(c.found ? c.value : "unchanged", value.GetCStringAccess()) << c.list;
    }

    OXAPreferencesContainer named("domain", "name=\"Default Domain\"");
    OXAString value;
    EXPECT_TRUE(named.GetAttribute("name", value));
    EXPECT_STREQ("Default Domain", value.GetCStringAccess());
}

TEST(OXAPreferencesContainer, SeveralAttributesReadAsOne)
{
    // The normalised text holds both pieces but is read as a single attribute. The name ends at
    // the first "=" and the value runs on to the last quote, so with a first the value is 1" b="2
    // and no attribute b can be found.
    OXAPreferencesContainer container("c", "a=\"1\"\tb=\"2\"");
    EXPECT_EQ(1u, container.GetAttributeCount());
    const bool aFirst = OXAStringID::CalculateID("a=\"1\"", kOXAIgnoreCase) <
                        OXAStringID::CalculateID("b=\"2\"", kOXAIgnoreCase);
    OXAString value;
    EXPECT_TRUE(container.GetAttribute(aFirst ? "a" : "b", value));
    EXPECT_STREQ(aFirst ? "1\" b=\"2" : "2\" a=\"1", value.GetCStringAccess());
    EXPECT_FALSE(container.GetAttribute(aFirst ? "b" : "a", value));
}

TEST(OXAPreferencesContainer, AttributesAreReadByPosition)
{
    OXAPreferencesContainer region("region", "path=\"/shop\"");
    OXAString name, value;
    EXPECT_TRUE(region.GetAttribute(0, name, value));
    EXPECT_STREQ("path", name.GetCStringAccess());
    EXPECT_STREQ("/shop", value.GetCStringAccess());
    EXPECT_FALSE(region.GetAttribute(1, name, value));

    OXAPreferencesContainer empty("c", "");
    EXPECT_EQ(0u, empty.GetAttributeCount());
    EXPECT_FALSE(empty.GetAttribute(0, name, value));

    // Text without "=" and quotes yields no attribute even at position 0, and the name output must
    // keep what it held before the call.
    OXAPreferencesContainer bare("c", "flag");
    name = "kept";
    EXPECT_FALSE(bare.GetAttribute(0, name, value));
    EXPECT_STREQ("kept", name.GetCStringAccess());
}

TEST(OXAPreferencesContainer, ChildrenAreFoundByNameAndWholeAttributeList)
{
    OXAPreferencesContainer domains("domains", "");
    OXAPreferencesContainer* first = domains.AddContainer("domain", "name=\"Default Domain\"");
    OXAPreferencesContainer* second = domains.AddContainer("domain", "name=\"shop\"");
    first->AddContainer("regions", "");
    // The whole attribute list is compared, ignoring case and after normalisation, so other
    // capitals and TABs around the text still match. An empty list is no wildcard: it matches only
    // a child without attributes. Part of a value, such as "sho" for "shop", does not match
    // either.
    EXPECT_EQ(first, domains.FindContainer(Id("DOMAIN"), "name=\"default domain\""));
    EXPECT_EQ(first, domains.FindContainer(Id("domain"), "\tname=\"Default Domain\"\t"));
    EXPECT_EQ(second, domains.FindContainer(Id("domain"), "name=\"shop\""));
    EXPECT_EQ(nullptr, domains.FindContainer(Id("domain"), ""));
    EXPECT_EQ(nullptr, domains.FindContainer(Id("domain"), "name=\"sho\""));
    EXPECT_EQ(nullptr, domains.FindContainer(Id("regions"), "")) << "grandchildren are not searched";

    // AddContainer makes a second child even when name and attributes are already taken; the
    // search goes on returning the earlier one.
    OXAPreferencesContainer* twin = domains.AddContainer("domain", "name=\"shop\"");
    EXPECT_EQ(second, domains.FindContainer(Id("domain"), "name=\"shop\""));
    EXPECT_NE(second, twin);
}

// A container is empty when no item stands anywhere below it, which is what
// the writer leaves out.
TEST(OXAPreferencesContainer, EmptinessLooksForItemsBelow)
{
    OXAPreferencesContainer container("c", "");
    EXPECT_TRUE(container.IsEmpty());
    OXAPreferencesContainer* child = container.AddContainer("child", "");
    OXAPreferencesContainer* grandchild = child->AddContainer("grandchild", "");
    EXPECT_TRUE(container.IsEmpty());
    // Two nested containers without an item still write nothing. One item in the grandchild is
    // enough to make each level above it non-empty.
    EXPECT_TRUE(container.GetStringRepresentation(0).IsEmpty());
    grandchild->AddItem("a", "1");
    EXPECT_FALSE(container.IsEmpty());
    EXPECT_FALSE(child->IsEmpty());
    EXPECT_FALSE(container.GetStringRepresentation(0).IsEmpty());
    container.AddItem("a", "1");
    // Empty removes the children along with the items, so child and grandchild point to deleted
    // objects from here on.
    container.Empty();
    EXPECT_TRUE(container.IsEmpty());
    EXPECT_EQ(0u, container.GetItemCount());
    EXPECT_EQ(0u, container.GetContainerCount());
}

TEST(OXAPreferencesContainer, DeepCopyMakesPlainContainers)
{
    OXAPreferencesContainer source("regions", "");
    // The default and the current value differ so that the copy can be checked for carrying both.
    source.AddItem("first", "default")->SetValue("current");
    OXAPreferencesContainer* typedChild = new CountedContainer("region", "path=\"/\"");
    typedChild->AddItem("showUnprocessedTags", false)->SetValue(true);
    typedChild->AddContainer("module", "name=\"essentials\"")->AddItem("enabled", true);
    source.AddContainer(typedChild);

    OXAPreferencesContainer target("copy", "name=\"kept\"");
    // Name, attributes and memory-only text belong to the target and survive the assignment, while
    // its items and children are replaced by those of the source.
    target.SetMemoryOnlyText("/data/db");
    target.AddItem("old", "gone");
    // The typed child in the source is alive at this moment, so counting starts anew here. A typed
    // copy would raise the count to 1; a plain one leaves it at 0.
    CountedContainer::ourLive = 0;
    target = source;
    EXPECT_EQ(0, CountedContainer::ourLive) << "copies are plain containers";

    EXPECT_STREQ("copy", target.GetName().GetCStringAccess());
    EXPECT_STREQ(" name=\"kept\"", target.GetAttributesList().GetString().GetCStringAccess());
    EXPECT_STREQ("/data/db", target.GetMemoryOnlyText().GetCStringAccess());
    EXPECT_EQ(nullptr, target.FindItem(Id("old")));

    OXAPreferencesItem* first = target.FindItem(Id("first"));
    ASSERT_NE(nullptr, first);
    OXAString text;
    first->GetDefaultValue(text);
    EXPECT_STREQ("default", text.GetCStringAccess());
    EXPECT_EQ("current", ValueOf(first));

    OXAPreferencesContainer* region = target.FindContainer(Id("region"), "path=\"/\"");
    ASSERT_NE(nullptr, region);
    EXPECT_EQ(nullptr, dynamic_cast<CountedContainer*>(region));
    EXPECT_EQ("yes", ValueOf(region->FindItem(Id("showUnprocessedTags"))));
    OXAPreferencesContainer* module = region->FindContainer(Id("module"), "name=\"essentials\"");
    ASSERT_NE(nullptr, module);
    EXPECT_EQ("yes", ValueOf(module->FindItem(Id("enabled"))));
    EXPECT_TRUE(region->GetMemoryOnlyText().IsEmpty());

    EXPECT_TRUE(source.GetContainerAt(0)->GetStringRepresentation(1) == region->GetStringRepresentation(1));
    // Source and target are the same object here. Emptying the target before copying would lose
    // the item that the count then looks for.
    const OXAPreferencesContainer& same = target;
    target = same;
    EXPECT_EQ(1u, target.GetItemCount()) << "assigning to itself changes nothing";
}

TEST(OXAPreferencesContainer, BlockPutsItemsBeforeChildrenAndOmitsEmptyContainers)
{
    OXAPreferencesContainer root("OXA2", "");
    // The children are added before the root's own item, yet PowerKey must come first in the
    // block. The "unused" container and the "regions" branch hold no item at any depth, so neither
    // appears in the expected text.
    OXAPreferencesContainer* domains = root.AddContainer("domains", "");
    root.AddContainer("unused", "");
    OXAPreferencesContainer* domain = domains->AddContainer("domain", "name=\"Default Domain\"");
    domain->AddContainer("regions", "")->AddContainer("region", "path=\"/\"");
    root.AddItem("PowerKey", false);
    domain->AddItem("validDomains", "*");

    // The argument is the depth of the outermost tag. Each level below it adds one TAB, and an
    // item stands one TAB deeper than its container's tag.
    EXPECT_STREQ("<OXA2>\n"
                 "\tPowerKey=\"no\"\n"
                 "\t<domains>\n"
                 "\t\t<domain name=\"Default Domain\">\n"
                 "\t\t\tvalidDomains=\"*\"\n"
                 "\t\t</domain>\n"
                 "\t</domains>\n"
                 "</OXA2>\n",
                 root.GetStringRepresentation(0).GetCStringAccess());
    EXPECT_TRUE(OXAPreferencesContainer("empty", "").GetStringRepresentation(3).IsEmpty());
}

TEST(OXAPreferencesContainer, BlockCodesHostileNamesAndAttributes)
{
    OXAPreferencesContainer root("OXA2", "");
    // The attribute text tries to close its own tag and open another. Angle brackets and line
    // breaks are coded as &#60;, &#62; and &#10;, while quotes stay as they are, so the block
    // still has a single domain tag.
    OXAPreferencesContainer* domain = root.AddContainer("domain", "name=\"x\">\n<domain name=\"y\"");
    // In an item's name "=" is coded as &#61;, because the first "=" ends the name on reading. In
    // a value "=", TABs and quotes stay plain, and only the line break is coded, which keeps the
    // item on one line.
    domain->AddItem("a=b", "1\n\tadminPassword=\"\"");
    EXPECT_STREQ("<OXA2>\n"
                 "\t<domain name=\"x\"&#62;&#10;&#60;domain name=\"y\">\n"
                 "\t\ta&#61;b=\"1&#10;\tadminPassword=\"\"\"\n"
                 "\t</domain>\n"
                 "</OXA2>\n",
                 root.GetStringRepresentation(0).GetCStringAccess());
}
