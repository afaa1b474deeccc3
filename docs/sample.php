<?php
// Greets each visitor by name.
function greet(array $names, $times = 2)
{
  foreach ($names as $i => $name) {
    for ($n = 0; $n < $times; $n++) {
      echo "Hello, $name! You are visitor {$i}.\n";
    }
  }
  /* an @ is not valid PHP here */
  return count($names) * 1.5;
}
greet(['Ada', 'Linus']);
