// Brenlo sample register header: sample data, not a vendor file; the addresses are placeholders.
// Keil C51 syntax. Declares every register the generated code of the Folvin01 part writes or reads.
#ifndef FOLVIN01_H
#define FOLVIN01_H

// ---- core registers ----------------------------------------------------------------------
sfr SP      = 0x81;
sfr DPL     = 0x82;
sfr DPH     = 0x83;
sfr PCON    = 0x87;
sfr PSW     = 0xD0;
sfr ACC     = 0xE0;
sfr B       = 0xF0;
sfr P0      = 0x80;
sfr P1      = 0x90;
sfr P2      = 0xA0;
sfr IE      = 0xA8;

// ---- peripherals (placeholders) -----------------------------------------------------------
sfr P0IO    = 0x84;
sfr P0PU    = 0x85;
sfr P0OD    = 0x86;
sfr P0DB    = 0x88;
sfr P1IO    = 0x89;
sfr P1PU    = 0x8A;
sfr P1OD    = 0x8B;
sfr P1DB    = 0x8C;
sfr P2IO    = 0x8D;
sfr P2PU    = 0x8E;
sfr P2OD    = 0x8F;
sfr P2DB    = 0x91;
sfr PSR2    = 0x92;
sfr PSR3    = 0x93;
sfr PCI     = 0x94;
sfr IE1     = 0x95;
sfr IE2     = 0x96;
sfr SCCR    = 0x97;
sfr ADCM    = 0x98;
sfr ADCM1   = 0x99;
sfr ADCRH   = 0x9A;
sfr ADCRL   = 0x9B;
sfr BCCR    = 0x9C;
sfr BODR    = 0x9D;
sfr EIEDGE  = 0x9E;
sfr EIPOLA  = 0x9F;
sfr EIBOTH  = 0xA1;
sfr EIFLAG  = 0xA2;
sfr EIENAB  = 0xA3;
sfr SPICR   = 0xA4;
sfr SPISR   = 0xA5;
sfr T0CR    = 0xA6;
sfr T0CR1   = 0xA7;
sfr T0DRL   = 0xA9;
sfr T0DRH   = 0xAA;
sfr PWM0PRL = 0xAB;
sfr PWM0PRH = 0xAC;
sfr PWM0DRL = 0xAD;
sfr PWM0DRH = 0xAE;
sfr T1CR    = 0xAF;
sfr T1CR1   = 0xB1;
sfr T1DRL   = 0xB2;
sfr T1DRH   = 0xB3;
sfr PWM1PRL = 0xB4;
sfr PWM1PRH = 0xB5;
sfr PWM1DRL = 0xB6;
sfr PWM1DRH = 0xB7;
sfr T2CR    = 0xB8;
sfr T2CR1   = 0xB9;
sfr T2DRL   = 0xBA;
sfr T2DRH   = 0xBB;
sfr PWM2PRL = 0xBC;
sfr PWM2PRH = 0xBD;
sfr PWM2DRL = 0xBE;
sfr PWM2DRH = 0xBF;
sfr T3CR    = 0xC0;
sfr T3CR1   = 0xC1;
sfr T3DRL   = 0xC2;
sfr T3DRH   = 0xC3;
sfr PWM3PRL = 0xC4;
sfr PWM3PRH = 0xC5;
sfr PWM3DRL = 0xC6;
sfr PWM3DRH = 0xC7;
sfr UCTRL1  = 0xC8;
sfr UCTRL2  = 0xC9;
sfr UCTRL3  = 0xCA;
sfr UBAUD   = 0xCB;
sfr USTAT   = 0xCC;
sfr UDATA   = 0xCD;
sfr WDTR    = 0xCE;
sfr WDTMR   = 0xCF;

// ---- bits ------------------------------------------------------------------------------
sbit EA     = IE^7;

// ---- interrupt enable helpers used by the generated main() -------------------------------
#define cli()   EA = 0
#define sei()   EA = 1

#endif
