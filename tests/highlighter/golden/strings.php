<?php
$name = 'World';
$greeting = "Hello, $name!";
$single = 'No $interpolation here, it\'s literal \\';
$escaped = "Price: \$5 and a quote \" inside";
$braced = "Item {$item['title']} costs {$item->price} now";
$dollarBrace = "Path: ${base}/file";
$nested = "Deep: {$matrix[1][2]} and {$obj->items[0]->name}";
$plain = "Key $row[id], quoted $row['id'], chain $user->profile->email.";
$index = "Var index $list[$i] stays";
$arrow = "Dangling $obj-> arrow";
$double = "Two $a$b and $a{$b} joined";
$multi = "First line
second line with $var
third line";
$sq = 'It
spans too';
$sql = "SELECT * FROM `users` WHERE id = {$id} AND name = '$name'";
$path = "C:\\Windows\\$file";
$empty = "" . '' . "\"";
$unicode = "Grüße, $name — ça va?";
printf("%s has %d items\n", $name, count($items));
