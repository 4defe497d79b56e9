<?php
// Prints every call of a cases file through printOnce of docs/clients/php.md,
// saved beside this file as till.php, and writes their results.
//   php check.php ENDPOINT CASES RESULTS
// CASES holds one call a line, "KEY<tab>PRINTER<tab>TICKET" in UTF-8;
// RESULTS gets each call's result a line.
require __DIR__ . '/till.php';

[, $endpoint, $cases, $results] = $argv;
$out = '';
foreach (file($cases, FILE_IGNORE_NEW_LINES) as $line) {
    [$key, $printer, $ticket] = explode("\t", $line, 3);
    $out .= printOnce($endpoint, $ticket, (int) $printer, $key) . "\n";
}
file_put_contents($results, $out);
