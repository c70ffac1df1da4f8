#!/bin/sh
# Takes the README's pictures of an exported site: the sample tables of examples/ documented,
# described and exported as a site, then opened from file:// in headless Chromium by the
# site test's own script (tests/site/check-site.mjs --pictures).
#   scripts/site-pictures.sh [PROGRAM]     writes docs/site-index.png, docs/site-search.png,
#                                          docs/site-table.png, and of the sample shop's keys
#                                          and relations docs/site-keys.png and
#                                          docs/site-relations.png (Graphviz draws them)
set -eu
cd "$(dirname "$0")/.."
program=$(realpath "${1:-build/app/tabledoc}")
docs=$(pwd)/docs
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp examples/CUSTOMER.DBF examples/CUSTOMER.DBT examples/ORDERS.DBF examples/ORDERS.FPT \
    examples/PRODUCTS.DB examples/AREACODE.DB examples/PERSONS7.DBF examples/VARIOUS9.DBF "$work"
cp examples/CLIENTS.* examples/INVOICES.* examples/LINES.* examples/ITEMS.* examples/SHOP.DBC \
    examples/SHOP.DCT "$work"
cd "$work"
"$program" document -o dictionary.html CUSTOMER.DBF ORDERS.DBF PRODUCTS.DB AREACODE.DB \
    PERSONS7.DBF VARIOUS9.DBF CLIENTS.DBF INVOICES.DBF LINES.DBF ITEMS.DBF

# The words a team would write, cell by cell.
perl -0pi -e '
    my %alias = ("CUSTOMER.DBF" => "Customers", "ORDERS.DBF" => "Orders",
                 "PRODUCTS.DB" => "Products", "AREACODE.DB" => "Area codes");
    my %about = (
        "CUSTOMER.DBF" => "Everyone who ever ordered from the shop, one row a customer. Kept by the <b>sales office</b>; closed accounts stay with <code>ACTIVE</code> false.",
        "ORDERS.DBF" => "One row an order, from the web shop and the telephone desk alike.",
        "PRODUCTS.DB" => "The catalogue: what can be sold, its price and stock. See the <a href=\"https://example.com/catalogue\">catalogue guide</a>.",
        "AREACODE.DB" => "North American telephone area codes and the state of each.");
    my %field = (
        "CUST_ID" => "The customer number, printed on every invoice", "NAME" => "Full name as written on the account",
        "CITY" => "City of the billing address", "BIRTH" => "Date of birth, when the customer gave it",
        "CREDIT" => "Credit limit in euros; <i>0</i> means prepaid only", "ACTIVE" => "The account is open",
        "NOTES" => "Free notes of the sales office", "ORDER_ID" => "Order number, given by the shop",
        "PLACED" => "When the order came in", "AMOUNT" => "Total of the order, tax included",
        "WEIGHT" => "Weight of the parcel in kg", "SHIPPED" => "The parcel has left the warehouse",
        "NOTE" => "Short note for the warehouse", "REMARKS" => "Anything else about the order",
        "Product no" => "Product number", "Price" => "Shop price in euros", "In stock" => "Units on the shelf",
        "Area Code" => "The three-digit area code", "State" => "Two-letter state code");
    s{(<title>Table: )([^<]*)(</title>)(.*?</html>)}{
        my ($t1, $path, $t2, $rest) = ($1, $2, $3, $4);
        $rest =~ s{(<b>Alias</b></font></td>\r\n    <td width="50%">)(</td>)}{$1 . ($alias{$path} // "") . $2}e;
        $rest =~ s{(<b>Description</b></font></td>\r\n    <td width="50%">)(</td>)}{$1 . ($about{$path} // "") . $2}e;
        $rest =~ s{(<td width="15%">)([^<]*)(</td>(?:(?!<tr>).)*?<td width="45%">)(</td>)}{$1 . $2 . $3 . ($field{$2} // "") . $4}gse;
        $t1 . $path . $t2 . $rest
    }gse;
' dictionary.html

# The shop's own descriptions, from its database container.
"$program" update --import-descriptions dictionary.html >/dev/null
SOURCE_DATE_EPOCH=1777629780 "$program" export -f site --output-dir site --title "Shop tables" \
    dictionary.html
node "$OLDPWD/tests/site/check-site.mjs" site --pictures "$docs" --query cust
echo "Pictures written: $docs/site-index.png, $docs/site-search.png, $docs/site-table.png," \
    "$docs/site-keys.png, $docs/site-relations.png"
